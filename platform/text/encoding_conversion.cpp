// Conversions between encodings through iconv, in chunks of a fixed buffer.
#include "layer/text/encoding_conversion.h"

#include <cerrno>

#include <iconv.h>
#include <langinfo.h>

// Feeds the text through one iconv descriptor, collecting output from a small chunk in a local
// string, so *result changes only on success. Input that is invalid or ends inside a character
// gives false, as does a pair of encodings iconv doesn't know.
bool ConvertEncoding(const std::string& text, const std::string& to, const std::string& from, LackingCharacter lacking,
                     std::string* result)
{
    std::string target = lacking == LackingCharacter::Transliterate ? to + "//TRANSLIT" : to;
    iconv_t converter = iconv_open(target.c_str(), from.c_str());
    if (converter == (iconv_t)-1)
        return false;
    std::string converted;
    std::string input = text;
    char* in = input.data();
    size_t inLeft = input.size();
    char chunk[256];
    bool failed = false;
    while (inLeft > 0 && !failed) {
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        converted.append(chunk, sizeof chunk - outLeft);
        // E2BIG only means that the chunk is full: in and inLeft have advanced, and the next pass
        // goes on from there with an empty chunk.
        failed = done == (size_t)-1 && errno != E2BIG;
    }
    // What a stateful encoding needs to end in its first state.
    if (!failed) {
        char* out = chunk;
        size_t outLeft = sizeof chunk;
        failed = iconv(converter, nullptr, nullptr, &out, &outLeft) == (size_t)-1;
        converted.append(chunk, sizeof chunk - outLeft);
    }
    iconv_close(converter);
    if (failed)
        return false;
    *result = converted;
    return true;
}

std::string LocaleCodeset(void)
{
    // The answer follows the locale set by setlocale; until that call it is the "C" locale's
    // codeset.
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8";
}
