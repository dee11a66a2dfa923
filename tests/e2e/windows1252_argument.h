// The terminal test programs take their texts as UTF-8 arguments and show them as the programs'
// Windows-1252 texts.
#pragma once

#include <iconv.h>

#include <string>

// Empty when the text is not UTF-8 of Windows-1252 characters.
inline std::string Windows1252FromUtf8(const char* text)
{
    iconv_t converter = iconv_open("CP1252", "UTF-8");
    if (converter == (iconv_t)-1)
        return "";
    std::string in = text;
    std::string out(in.size() + 1, '\0');
    char* inPointer = in.data();
    size_t inLeft = in.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    size_t result = iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    iconv_close(converter);
    if (result == (size_t)-1)
        return "";
    out.resize(out.size() - outLeft);
    return out;
}
