// lstrcpyA, lstrcatA and lstrlenA on zero-terminated single-byte texts. As on Windows, a null text
// gives a null result (or length 0) instead of a crash.
#include <cstring>

#include "layer/text/text.h"

LPSTR lstrcpyA(LPSTR destination, LPCSTR source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    memmove(destination, source, strlen(source) + 1);
    return destination;
}

LPSTR lstrcatA(LPSTR destination, LPCSTR source)
{
    if (destination == nullptr || source == nullptr)
        return nullptr;
    size_t length = strlen(destination);
    memmove(destination + length, source, strlen(source) + 1);
    return destination;
}

int lstrlenA(LPCSTR text)
{
    if (text == nullptr)
        return 0;
    return static_cast<int>(strlen(text));
}
