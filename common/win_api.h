// The one door to the Windows services. On Windows these are the platform's own headers; on Linux the
// project's platform layer declares the same functions under the same names. Target checks belong here
// and nowhere else in the programs.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#include <commctrl.h>

#define PATH_SEPARATOR '\\'
// Every character that ends a folder in a path: drive-relative paths ("C:name") and forward slashes
// included.
#define PATH_SEPARATORS "\\/:"
#define EXECUTABLE_SUFFIX ".exe"

// Formatting with the run-time library's conventions ("%lu" 32-bit, "%I64u" 64-bit); the result is
// always terminated within size bytes.
inline int FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = _vsnprintf(buffer, size, format, args);
    va_end(args);
    if (size > 0)
        buffer[size - 1] = '\0';
    return written;
}
#else
#include "parcella_layer.h"

#define PATH_SEPARATOR '/'
#define PATH_SEPARATORS "/"
#define EXECUTABLE_SUFFIX ""

inline int FormatText(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int written = LayerFormatV(buffer, size, format, args);
    va_end(args);
    return written;
}
#endif
