// Windows-1252, the programs' code page, as UTF-8 for the terminal and standard error.
#include "window_system.h"

namespace {

// 0x80 .. 0x9F; the five unassigned bytes become U+FFFD rather than C1 controls, which a terminal
// would act on.
const char32_t highControls[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

void AppendUtf8(std::string* out, char32_t code)
{
    if (code < 0x80) {
        *out += (char)code;
    } else if (code < 0x800) {
        *out += (char)(0xC0 | (code >> 6));
        *out += (char)(0x80 | (code & 0x3F));
    } else {
        *out += (char)(0xE0 | (code >> 12));
        *out += (char)(0x80 | ((code >> 6) & 0x3F));
        *out += (char)(0x80 | (code & 0x3F));
    }
}

}  // namespace

std::string LayerAnsiToUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char byte : text) {
        char32_t code = byte;
        if (byte >= 0x80 && byte < 0xA0)
            code = highControls[byte - 0x80];
        AppendUtf8(&out, code);
    }
    return out;
}
