// Resources of a program: the dialog templates and icons that the build converts from its .rc file.
// The generated source registers them at start-up; the program's instance handle names them.
#pragma once

#include <cstddef>

#include "layer/core/types.h"

struct LayerDialogItem {
    const char* className;  // "EDIT", "STATIC", "BUTTON", "msctls_updown32", "msctls_progress32"
    const char* text;       // Windows-1252
    DWORD style;            // complete, with the defaults the resource compiler adds
    DWORD exStyle;
    int x, y, cx, cy;  // dialog units
    int id;
};

struct LayerDialogTemplate {
    int id;
    const char* caption;  // Windows-1252; empty when the template has none
    DWORD style;
    DWORD exStyle;
    int x, y, cx, cy;  // dialog units
    const char* fontName;
    int fontSize;
    const LayerDialogItem* items;
    int itemCount;
};

struct LayerIconGroup {
    int id;
    const unsigned char* data;  // the .ico file's bytes
    size_t size;
};

struct LayerResourceSet {
    const LayerDialogTemplate* dialogs;
    int dialogCount;
    const LayerIconGroup* icons;
    int iconCount;
};

// Called by the generated resource source of each program before main runs.
void LayerRegisterResources(const LayerResourceSet* resources);

// The instance handle that WinMain receives and that DialogBoxParamA resolves templates from.
HINSTANCE LayerProgramInstance(void);
const LayerDialogTemplate* LayerFindDialogTemplate(HINSTANCE instance, int id);
