// The link between the window system and the presenter: the presenter reads the window system's
// views (layer/windows/window_views.h) and hands the user's input back; the window system and the
// desktop export reach the presenter only through what it subscribes (layer/core/announcements.h).
// Internal to the layer.
#pragma once

#include <cstdint>
#include <string>

#include "layer/windows/window_views.h"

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
// Writes a line that is in the terminal's encoding already to standard error: at once, or, while the
// presenter has the terminal, after Stop, in order with the boxes' lines. Any thread.
void PresenterWriteLine(const std::string& line);
// How many lines the programs have given OutputDebugStringA so far.
uint64_t DebugLinesWritten(void);
