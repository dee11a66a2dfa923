// The Linux platform layer: the Windows services that the programs use, under their Windows names.
// Written by the project from what the programs expect of each service.
#pragma once

#include "layer/types.h"
#include "layer/errors.h"
#include "layer/files.h"
#include "layer/threads.h"
#include "layer/text.h"
#include "layer/windows.h"
#include "layer/registry.h"
#include "layer/resources.h"
#include "layer/hashing.h"
#include "layer/system_info.h"
