// The link between the window system and the presenter: the presenter reads views of the top-level
// windows and hands the user's input back. Internal to the layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "automation.h"

struct LayerControlView {
    HWND window;
    std::string className;  // "EDIT", "STATIC", "BUTTON", "msctls_updown32", "msctls_progress32"
    std::string text;       // Windows-1252
    DWORD style;
    int id;
    int x, y, cx, cy;  // dialog units, relative to the dialog's client area
    bool focused;
    bool enabled;
    bool isDefault;                      // the button that Enter presses
    int rangeLow, rangeHigh, position;   // up-down controls and progress bars
};

struct LayerWindowView {
    HWND window;
    std::string className;
    std::string text;  // the window text: caption, and the task bar's entry
    DWORD style;
    int x, y, cx, cy;        // dialog units; x and y already centred where DS_CENTER asks
    bool messageBox;         // a message box: the presenter lays it out itself
    UINT messageBoxType;     // MB_* flags for a message box, 0 otherwise
    bool enabled;            // false while an owned modal window is above it
    std::vector<LayerControlView> controls;  // in creation order
};

// Bumped on every change that a person could see.
uint64_t LayerViewGeneration(void);
// Blocks until the generation differs from seen or the time is up; true when it changed.
bool LayerWaitForViewChange(uint64_t seen, int timeoutMs);
// The visible top-level windows, bottom first, topmost (the active one) last.
std::vector<LayerWindowView> LayerSnapshotViews(void);
// Screen size in dialog units that the presenter has to lay windows out in (for DS_CENTER).
void LayerSetScreenSize(int cxDialogUnits, int cyDialogUnits);

// Input from the person: delivered to the thread that owns the active window, handled there.
// Does not wait for the handling.
void LayerInputKey(LayerKeyCode key, char ch);
void LayerInputClick(HWND control);
void LayerInputClickSpin(HWND updown, bool up);

// The presenter itself (platform/presenter). Start takes the terminal: standard input and output
// when both are one, else the process's controlling terminal (/dev/tty), as curses programs do in a
// pipe; false when there is none, and then no dialog can be created. A terminal that TERM does not
// name, or names with no description on the system, is drawn with a description that every terminal
// of the xterm family (else every terminal) understands, and a kept line says which. Stop gives the
// terminal back as it was found and then writes the kept lines to standard error.
bool PresenterStart(void);
void PresenterStop(void);
bool PresenterActive(void);
// Keeps a line (Windows-1252) of what a message box showed, for standard error after Stop, so that
// it stays in the terminal's scrollback and in a log. Any thread.
void PresenterKeepMessage(const std::string& line);
// How many lines the programs have given OutputDebugStringA so far.
uint64_t DebugLinesWritten(void);
