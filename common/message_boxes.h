// The programs' message boxes: errors, warnings and information, with or without an owner window.
#pragma once

#include "win_api.h"

#define CAPTION_ERROR "Fehler"
#define CAPTION_WARNING "Warnung"
#define CAPTION_INFORMATION "Information"
#define CAPTION_SUMMARY "Zusammenfassung"

void ShowError(const char* text);
void ShowWarning(const char* text);
void ShowInfo(const char* text);
void ShowErrorOwned(HWND owner, const char* text);
void ShowWarningOwned(HWND owner, const char* text);
