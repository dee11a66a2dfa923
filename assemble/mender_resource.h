// Resource ids of the assemble program.
#pragma once

#define IDI_MENDER 100
