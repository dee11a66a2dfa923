// Texts from one encoding into another through the C library's iconv: the registry's Windows-1252
// names and texts to and from the encoding of the user's locale, and the spelling of a character
// that the locale lacks.
#pragma once

#include <string>

// What becomes of a character that the target encoding lacks.
enum class LackingCharacter {
    Fail,           // the conversion fails
    Transliterate,  // spelled as the C library's tables for the calling thread's locale spell it
                    // ("?" where they have nothing)
};

// Converts text between two encodings by their iconv names ("CP1252", "UTF-8", "WCHAR_T", the
// locale's codeset). False, with *result untouched, when iconv knows either encoding not, when the
// text is not valid in `from`, or when a character is lacking in `to` and `lacking` is Fail.
bool ConvertEncoding(const std::string& text, const std::string& to, const std::string& from, LackingCharacter lacking,
                     std::string* result);

// The encoding of the calling thread's LC_CTYPE locale, by its iconv name ("UTF-8", "ISO-8859-15",
// "ANSI_X3.4-1968" in the C locale).
std::string LocaleCodeset(void);
