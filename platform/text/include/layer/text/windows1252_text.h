// Windows-1252, the programs' code page, for the terminal, standard error and the desktop files.
#pragma once

#include <string>

// As wide characters, for curses and the locale's encoding (locale_text.h), and as UTF-8, for the
// desktop files. The five unassigned bytes of 0x80 .. 0x9F become U+FFFD rather than C1 controls,
// which a terminal would act on.
std::wstring WideFromWindows1252(const std::string& text);
std::string Utf8FromWindows1252(const std::string& text);
