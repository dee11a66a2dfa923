// What the presenter's drawing parts share: cells, the glyphs that the terminal's encoding can show,
// texts as the terminal shows them, and putting characters into a clipped part of the screen.
// Presenter thread only.
#pragma once

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <string>
#include <vector>

#include "terminal_presenter.h"

// Cells, bottom and right exclusive.
struct CellRect {
    int top, left, bottom, right;
};

// How many columns and rows a window needs to be drawn complete.
struct CellSize {
    int columns, rows;
};

struct Glyphs {
    wchar_t filled, empty, up, down;
    wchar_t horizontal, vertical, topLeft, topRight, bottomLeft, bottomRight;
};

// Block and box-drawing characters where the terminal's encoding has them, ASCII where it does not.
const Glyphs& TerminalGlyphs(void);

CellRect ScreenCells(void);

// Dialog units to cells, rounded to the nearest cell.
int ColumnsOf(int dialogUnitsX);
int RowsOf(int dialogUnitsY);

// A Windows-1252 text as the terminal shows it: wide characters, each one that the terminal's
// encoding lacks transliterated.
std::wstring ShownText(const std::string& windowsText);
// "&Datei" shows as "Datei": the ampersand only marks the access key; "&&" is one ampersand.
std::wstring WithoutAccessMarks(const std::wstring& text);
// The text's lines: its own line breaks kept, each line broken at blanks into lines of at most width
// cells; a word longer than that is cut.
std::vector<std::wstring> WrappedLines(const std::wstring& text, int width);
// The length of the text's longest word: the narrowest it can be wrapped to without a cut.
int LongestWord(const std::wstring& text);

void PutChar(const CellRect& clip, int row, int column, wchar_t c, attr_t attributes);
void PutText(const CellRect& clip, int row, int column, const std::wstring& text, attr_t attributes);
void Fill(const CellRect& clip, const CellRect& area, wchar_t c, attr_t attributes);
void Frame(const CellRect& clip, const CellRect& area, attr_t attributes);
// A window: blank inside its frame, with a caption bar in the top row where caption is given.
void DrawWindowFrame(const CellRect& outer, const std::wstring* caption, attr_t attributes);

// The first element of that kind in the control's look, or null.
const LayerElement* ElementOf(const LayerControlView& control, LayerElementKind kind);
// The control's text as the element shows it: without its access marks where they are marks.
std::wstring ElementText(const LayerControlView& control, const LayerElement& element);

// A push button's face: "[ OK ]", the default button "< OK >"; "[OK]" where the first does not fit
// the width. The brackets always show.
std::wstring ButtonFace(const std::wstring& label, bool isDefault, int width);
// Reverse video for the focused button, bold for the default one.
attr_t ButtonAttributes(const LayerControlView& button, attr_t attributes);

// The parts that draw the two kinds of window: dialogs from their templates' positions, message
// boxes laid out for the terminal. Each answers the room it needs on this screen and draws itself,
// adding where its controls can be clicked when hits is not null.
CellSize DialogNeed(const LayerWindowView& view);
void DrawDialog(const LayerWindowView& view, std::vector<PresenterHit>* hits);
CellSize MessageBoxNeed(const LayerWindowView& view);
void DrawMessageBox(const LayerWindowView& view, std::vector<PresenterHit>* hits);
