// Windows error codes for the errno values of the POSIX calls behind the layer.
#pragma once

#include "layer/core/errors.h"

// The code for errno value error; fallback where no Windows code fits better.
DWORD ErrorFromErrno(int error, DWORD fallback);

// The code for a path that does not exist: ERROR_FILE_NOT_FOUND when its folder exists,
// ERROR_PATH_NOT_FOUND when the folder is missing too.
DWORD MissingPathError(const char* path);
