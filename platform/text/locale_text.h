// Texts for the terminal and for standard error, in the encoding of the user's locale (LC_CTYPE).
// A character that the encoding cannot show is transliterated (ö as oe, à as a, × as x), never
// dropped; a '?' stands only where nothing else serves.
#pragma once

#include <string>

// Whether the locale's encoding has the character.
bool LocaleShows(wchar_t c);
// The text with each character that the locale's encoding lacks replaced by its transliteration.
std::wstring ShowableText(const std::wstring& text);
// A Windows-1252 text as bytes in the locale's encoding.
std::string LocaleTextFromWindows1252(const std::string& text);
