// Inside the terminal presenter: what its drawing, input, title and restore parts share. Everything
// that touches curses runs on the presenter's own thread.
#pragma once

#include <string>
#include <vector>

#include "layer/presenter_link.h"

// One cell of the terminal is 4 x 8 dialog units.
#define CELL_DIALOG_UNITS_X 4
#define CELL_DIALOG_UNITS_Y 8

// Where a click lands: a button, or one arrow of an up-down control. Cells, bottom and right
// exclusive.
enum PresenterHitPart { HIT_BUTTON, HIT_SPIN_UP, HIT_SPIN_DOWN };

struct PresenterHit {
    int top, left, bottom, right;
    HWND control;
    PresenterHitPart part;
};

// Draws the windows, bottom first, and answers where the topmost one can be clicked.
std::vector<PresenterHit> DrawViews(const std::vector<LayerWindowView>& views);

// Reads every key and mouse event that is waiting and hands it to the window system. Sets *resized
// when the terminal changed its size.
void ReadTerminalInput(const std::vector<PresenterHit>& hits, bool* resized);

// The terminal's title (OSC 0), set only when it differs from the last one.
void SetTerminalTitle(const std::string& windowsText);
void ForgetTerminalTitle(void);

// Puts the terminal back as it was when the presenter started, also from a crash signal: the saved
// terminal modes and the escape sequences that leave the curses screen. Arm after curses has started.
void SaveTerminalState(void);
void InstallCrashRestore(void);
// Called on the drawing thread once curses has started.
void ArmCrashRestore(bool mouse);
// Curses has ended normally: the handlers go back to what was there before.
void DisarmCrashRestore(void);
