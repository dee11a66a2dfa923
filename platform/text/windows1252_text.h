// Windows-1252, the programs' code page, for the terminal and standard error.
#pragma once

#include <string>

// As wide characters, for curses and for the locale's encoding (locale_text.h). The five unassigned
// bytes of 0x80 .. 0x9F become U+FFFD rather than C1 controls, which a terminal would act on.
std::wstring WideFromWindows1252(const std::string& text);
