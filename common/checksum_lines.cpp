// The lines of a checksum file, written and read.
#include "checksum_lines.h"

#include <cstring>

#include "win_api.h"

#define DIGEST_DIGITS (2u * SHA256_SIZE)

static const char HEX_DIGITS[] = "0123456789abcdef";

const char* NameWithoutFolder(const char* path)
{
    const char* name = path;
    for (const char* at = path; *at != '\0'; at = at + 1) {
        if (std::strchr(PATH_SEPARATORS, *at) != NULL)
            name = at + 1;
    }
    return name;
}

uint32_t FormatChecksumLine(char* line, const uint8_t* digest, const char* name)
{
    uint32_t length = 0;
    uint8_t escaped = (std::strchr(name, '\\') != NULL || std::strchr(name, '\n') != NULL) ? 1 : 0;
    if (escaped == 1) {
        line[length] = '\\';
        length = length + 1;
    }
    for (uint32_t i = 0; i < SHA256_SIZE; i = i + 1) {
        line[length] = HEX_DIGITS[digest[i] >> 4];
        line[length + 1] = HEX_DIGITS[digest[i] & 15];
        length = length + 2;
    }
    line[length] = ' ';
    line[length + 1] = ' ';
    length = length + 2;
    for (uint32_t i = 0; name[i] != '\0' && i < CHECKSUM_NAME_LIMIT; i = i + 1) {
        if (escaped == 1 && (name[i] == '\\' || name[i] == '\n')) {
            line[length] = '\\';
            line[length + 1] = name[i] == '\\' ? '\\' : 'n';
            length = length + 2;
        } else {
            line[length] = name[i];
            length = length + 1;
        }
    }
    line[length] = '\n';
    line[length + 1] = '\0';
    return length + 1;
}

// The value of a hex digit of either case, or 16 for any other character.
static uint8_t HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return (uint8_t)(c - '0');
    if (c >= 'a' && c <= 'f')
        return (uint8_t)(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return (uint8_t)(c - 'A' + 10);
    return 16;
}

// Undoes the escapes of an escaped line's name in place: \\ is a backslash, \n a line feed and \r a
// carriage return; any other backslash makes the line malformed.
static uint8_t Unescape(char* name)
{
    char* to = name;
    for (const char* from = name; *from != '\0'; from = from + 1) {
        if (*from == '\\') {
            from = from + 1;
            if (*from == '\\')
                *to = '\\';
            else if (*from == 'n')
                *to = '\n';
            else if (*from == 'r')
                *to = '\r';
            else
                return 0;
        } else {
            *to = *from;
        }
        to = to + 1;
    }
    *to = '\0';
    return 1;
}

uint8_t ParseChecksumLine(char* line, uint32_t length, uint8_t* digest, const char** name)
{
    if (length > 0 && line[length - 1] == '\r')
        length = length - 1;
    line[length] = '\0';
    uint32_t at = 0;
    uint8_t escaped = 0;
    if (length > 0 && line[0] == '\\') {
        escaped = 1;
        at = 1;
    }
    if (length < at + DIGEST_DIGITS + 3 || std::memchr(line, '\0', length) != NULL)
        return 0;
    for (uint32_t i = 0; i < SHA256_SIZE; i = i + 1) {
        uint8_t high = HexValue(line[at + 2 * i]);
        uint8_t low = HexValue(line[at + 2 * i + 1]);
        if (high > 15 || low > 15)
            return 0;
        digest[i] = (uint8_t)(high << 4 | low);
    }
    at = at + DIGEST_DIGITS;
    if (line[at] != ' ' || (line[at + 1] != ' ' && line[at + 1] != '*'))
        return 0;
    char* found = line + at + 2;
    if (escaped == 1 && Unescape(found) != 1)
        return 0;
    if (found[0] == '\0' || std::strlen(found) > CHECKSUM_NAME_LIMIT)
        return 0;
    *name = found;
    return 1;
}
