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

// Texts for one line of a terminal or of standard error, where a control character would act on
// the terminal: every control character (C0, DEL, C1) and every byte that is no character is shown
// as \xNN (ESC as \x1b), everything else as the two functions above show it.
// A Windows-1252 text, as LocaleTextFromWindows1252 converts it.
std::string VisibleTextFromWindows1252(const std::string& text);
// A name of the file system: bytes meant in the locale's encoding, passed on as they are.
std::string VisibleName(const std::string& bytes);
