// In-place routines on zero-terminated text. None knows the buffer's capacity: a caller that makes a
// text longer provides the room.
#include "text_routines.h"

#include <cstring>

#define BLANK ' '
#define DOUBLE_QUOTE '"'

uint32_t StringLength(const char* s)
{
    uint32_t length = 0;
    while (s[length] != '\0')
        length = length + 1;
    return length;
}

uint32_t FindChar(const char* s, char c)
{
    uint32_t position = 0;
    while (s[position] != '\0' && s[position] != c)
        position = position + 1;
    return position;
}

uint32_t CountChar(const char* s, char c)
{
    uint32_t count = 0;
    for (uint32_t position = 0; s[position] != '\0'; position = position + 1) {
        if (s[position] == c)
            count = count + 1;
    }
    return count;
}

void DeleteChars(char* s, uint32_t position, uint32_t n)
{
    uint32_t length = StringLength(s);
    if (position >= length)
        return;
    if (n > length - position)
        n = length - position;
    if (n > 0)
        memmove(s + position, s + position + n, length - position - n + 1);
}

void InsertChars(char* s, uint32_t position, uint32_t n, char c)
{
    uint32_t length = StringLength(s);
    if (position > length || n == 0)
        return;
    memmove(s + position + n, s + position, length - position + 1);
    memset(s + position, c, n);
}

void TrimLeft(char* s)
{
    uint32_t blanks = 0;
    while (s[blanks] == BLANK)
        blanks = blanks + 1;
    if (blanks > 0)
        DeleteChars(s, 0, blanks);
}

void TrimRight(char* s)
{
    uint32_t length = StringLength(s);
    while (length > 0 && s[length - 1] == BLANK) {
        length = length - 1;
        s[length] = '\0';
    }
}

void Trim(char* s)
{
    TrimRight(s);
    TrimLeft(s);
}

void StripQuotes(char* s)
{
    uint32_t length = StringLength(s);
    for (;;) {
        uint32_t position = FindChar(s, DOUBLE_QUOTE);
        if (position == length)
            return;
        DeleteChars(s, position, 1);
        length = length - 1;
    }
}
