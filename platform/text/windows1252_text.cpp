// Windows-1252 texts as wide characters and as UTF-8.
#include "layer/text/windows1252_text.h"

namespace {

// 0x80 .. 0x9F, where Windows-1252 differs from Latin-1.
const wchar_t HIGH_CONTROLS[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

}  // namespace

std::wstring WideFromWindows1252(const std::string& text)
{
    std::wstring wide;
    wide.reserve(text.size());
    for (char c : text) {
        unsigned char byte = (unsigned char)c;
        if (byte >= 0x80 && byte < 0xA0)
            wide.push_back(HIGH_CONTROLS[byte - 0x80]);
        else
            wide.push_back((wchar_t)byte);
    }
    return wide;
}

std::string Utf8FromWindows1252(const std::string& text)
{
    std::string utf8;
    for (wchar_t c : WideFromWindows1252(text)) {
        unsigned code = (unsigned)c;
        if (code < 0x80) {
            utf8.push_back((char)code);
        } else if (code < 0x800) {
            utf8.push_back((char)(0xC0 | (code >> 6)));
            utf8.push_back((char)(0x80 | (code & 0x3F)));
        } else {
            utf8.push_back((char)(0xE0 | (code >> 12)));
            utf8.push_back((char)(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back((char)(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}
