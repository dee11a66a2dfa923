// Text services: copying and Windows-convention formatting.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "layer/core/types.h"

LPSTR lstrcpyA(LPSTR destination, LPCSTR source);
LPSTR lstrcatA(LPSTR destination, LPCSTR source);
int lstrlenA(LPCSTR text);

// Windows conventions: "%lu" and "%u" are 32-bit, "%I64u" is 64-bit, "%.5lu" pads with zeros.
// wsprintfA writes at most 1024 bytes, as on Windows.
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
int wvsprintfA(LPSTR buffer, LPCSTR format, va_list args);

// The same formatting engine with an explicit size; the result is always terminated. Used by the
// project header's FormatText (the run-time library's printf conventions on Windows).
// Answers the length written, or -1 when the text had to be cut (as _vsnprintf on Windows).
int LayerFormatV(char* buffer, size_t size, const char* format, va_list args);
