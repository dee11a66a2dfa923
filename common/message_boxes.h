// The programs' message boxes: errors, warnings and information, with or without an owner window.
#pragma once

#include <cstdint>

#include "win_api.h"

#define CAPTION_ERROR "Fehler"
#define CAPTION_WARNING "Warnung"
#define CAPTION_INFORMATION "Information"
#define CAPTION_SUMMARY "Zusammenfassung"

// MessageBoxA with one of the programs' own texts and captions, as the system reads them
// (SystemText); answers what MessageBoxA answers. Every box of the programs is shown through it.
int ShowMessageBox(HWND owner, const char* text, const char* caption, UINT type);

void ShowError(const char* text);
void ShowWarning(const char* text);
void ShowInfo(const char* text);
// 1 when the box was shown (a box can fail to appear when memory is short).
uint8_t ShowErrorOwned(HWND owner, const char* text);
void ShowWarningOwned(HWND owner, const char* text);
