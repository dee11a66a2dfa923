// The Linux platform layer: the Windows services that the programs use, under their Windows names.
// Written by the project from what the programs expect of each service.
#pragma once

#include "layer/core/types.h"
#include "layer/core/errors.h"
#include "layer/files/files.h"
#include "layer/threads/threads.h"
#include "layer/text/text.h"
#include "layer/windows/windows.h"
#include "layer/registry/registry.h"
#include "layer/windows/resources.h"
#include "layer/hashing/hashing.h"
#include "layer/threads/system_info.h"
