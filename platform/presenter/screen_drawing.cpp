// Draws the window system's views with curses: one cell for 4 x 8 dialog units, a frame around each
// window's client area, a caption bar where the style asks for one, and the controls the programs'
// dialogs and message boxes use. Runs on the presenter's thread only.
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>

#include <cstring>

#include "../text/windows1252_text.h"
#include "terminal_presenter.h"

namespace {

// Cells, bottom and right exclusive.
struct CellRect {
    int top, left, bottom, right;
};

struct Glyphs {
    wchar_t filled, empty, up, down;
};

int FloorDivide(int value, int divisor)
{
    int quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

// Dialog units to cells, rounded to the nearest cell.
int CellColumn(int x)
{
    return FloorDivide(x + CELL_DIALOG_UNITS_X / 2, CELL_DIALOG_UNITS_X);
}

int CellRow(int y)
{
    return FloorDivide(y + CELL_DIALOG_UNITS_Y / 2, CELL_DIALOG_UNITS_Y);
}

CellRect ToCells(int x, int y, int cx, int cy)
{
    CellRect cells = {CellRow(y), CellColumn(x), CellRow(y + cy), CellColumn(x + cx)};
    if (cells.bottom <= cells.top)
        cells.bottom = cells.top + 1;
    if (cells.right <= cells.left)
        cells.right = cells.left + 1;
    return cells;
}

// The row in which a one-line control shows its text: the one that holds its vertical middle.
int MiddleRow(int y, int cy, const CellRect& cells)
{
    int row = FloorDivide(y + cy / 2, CELL_DIALOG_UNITS_Y);
    if (row < cells.top)
        row = cells.top;
    if (row >= cells.bottom)
        row = cells.bottom - 1;
    return row;
}

const Glyphs& TerminalGlyphs(void)
{
    static const Glyphs unicode = {L'\u2588', L'\u2591', L'\u25B2', L'\u25BC'};
    static const Glyphs ascii = {L'#', L'.', L'^', L'v'};
    static const bool utf8 = strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    return utf8 ? unicode : ascii;
}

bool Inside(const CellRect& clip, int row, int column)
{
    return row >= clip.top && row < clip.bottom && column >= clip.left && column < clip.right &&
           row >= 0 && row < LINES && column >= 0 && column < COLS;
}

void PutChar(const CellRect& clip, int row, int column, wchar_t c, attr_t attributes)
{
    if (!Inside(clip, row, column))
        return;
    // Control characters have no place on the screen.
    if (c < 0x20 || c == 0x7F)
        c = L' ';
    wchar_t text[2] = {c, L'\0'};
    cchar_t cell;
    setcchar(&cell, text, attributes, 0, nullptr);
    mvadd_wch(row, column, &cell);
}

void PutLine(const CellRect& clip, int row, int column, const cchar_t* line, attr_t attributes)
{
    if (!Inside(clip, row, column))
        return;
    attrset(attributes);
    mvadd_wch(row, column, line);
    attrset(A_NORMAL);
}

void PutText(const CellRect& clip, int row, int column, const std::wstring& text,
             attr_t attributes)
{
    for (size_t i = 0; i < text.size(); ++i)
        PutChar(clip, row, column + (int)i, text[i], attributes);
}

void Fill(const CellRect& clip, const CellRect& area, wchar_t c, attr_t attributes)
{
    for (int row = area.top; row < area.bottom; ++row) {
        for (int column = area.left; column < area.right; ++column)
            PutChar(clip, row, column, c, attributes);
    }
}

void Frame(const CellRect& clip, const CellRect& area, attr_t attributes)
{
    int last = area.bottom - 1;
    int right = area.right - 1;
    for (int column = area.left + 1; column < right; ++column) {
        PutLine(clip, area.top, column, WACS_HLINE, attributes);
        PutLine(clip, last, column, WACS_HLINE, attributes);
    }
    for (int row = area.top + 1; row < last; ++row) {
        PutLine(clip, row, area.left, WACS_VLINE, attributes);
        PutLine(clip, row, right, WACS_VLINE, attributes);
    }
    PutLine(clip, area.top, area.left, WACS_ULCORNER, attributes);
    PutLine(clip, area.top, right, WACS_URCORNER, attributes);
    PutLine(clip, last, area.left, WACS_LLCORNER, attributes);
    PutLine(clip, last, right, WACS_LRCORNER, attributes);
}

// "&Datei" shows as "Datei": the ampersand only marks the access key; "&&" is one ampersand.
std::wstring WithoutAccessMarks(const std::wstring& text)
{
    std::wstring shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        shown.push_back(text[i]);
    }
    return shown;
}

std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\n')
            lines.emplace_back();
        else if (c != L'\r')
            lines.back().push_back(c);
    }
    return lines;
}

// Breaks a line at blanks so that it fits the width; a longer word is cut.
void WrapLine(const std::wstring& line, int width, std::vector<std::wstring>* out)
{
    if ((int)line.size() <= width || width <= 0) {
        out->push_back(line);
        return;
    }
    size_t start = 0;
    while (start < line.size()) {
        size_t end = start + (size_t)width;
        if (end >= line.size()) {
            out->push_back(line.substr(start));
            return;
        }
        size_t blank = line.rfind(L' ', end);
        if (blank == std::wstring::npos || blank <= start)
            blank = end;
        out->push_back(line.substr(start, blank - start));
        start = blank;
        while (start < line.size() && line[start] == L' ')
            ++start;
    }
}

void DrawStatic(const LayerControlView& control, int y, const CellRect& cells,
                const CellRect& clip, attr_t attributes)
{
    DWORD type = control.style & SS_TYPEMASK;
    if (type != SS_LEFT && type != SS_CENTER && type != SS_RIGHT && type != SS_LEFTNOWORDWRAP &&
        type != SS_SIMPLE)
        return;
    std::wstring text = WideFromWindows1252(control.text);
    if ((control.style & SS_NOPREFIX) == 0)
        text = WithoutAccessMarks(text);
    int width = cells.right - cells.left;
    // Texts wrap at blanks where the control has the rows for it. Cells are coarser than the
    // dialog's font: a text that does not fit stays on its line and runs on past the control.
    std::vector<std::wstring> lines = SplitLines(text);
    if (type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT) {
        std::vector<std::wstring> wrapped;
        for (const std::wstring& line : lines)
            WrapLine(line, width, &wrapped);
        if ((int)wrapped.size() <= cells.bottom - cells.top)
            lines = wrapped;
    }
    int row = cells.top;
    if ((control.style & SS_CENTERIMAGE) != 0 && lines.size() == 1)
        row = MiddleRow(y, control.cy, cells);
    for (const std::wstring& line : lines) {
        int column = cells.left;
        if (type == SS_CENTER)
            column += FloorDivide(width - (int)line.size(), 2);
        else if (type == SS_RIGHT)
            column = cells.right - (int)line.size();
        PutText(clip, row, column, line, attributes);
        ++row;
    }
}

void DrawEdit(const LayerControlView& control, int row, const CellRect& cells,
              const CellRect& clip, attr_t attributes)
{
    std::wstring text = WideFromWindows1252(control.text);
    int left = cells.left;
    int right = cells.right;
    if ((control.style & WS_BORDER) != 0 && right - left >= 3) {
        PutChar(clip, row, left, L'[', attributes);
        PutChar(clip, row, right - 1, L']', attributes);
        ++left;
        --right;
    }
    int width = right - left;
    if ((int)text.size() > width)
        text.resize((size_t)width);
    int start = left;
    if ((control.style & ES_CENTER) != 0)
        start += (width - (int)text.size()) / 2;
    else if ((control.style & ES_RIGHT) != 0)
        start = right - (int)text.size();
    attr_t field = attributes | (control.focused ? A_REVERSE : A_UNDERLINE);
    Fill(clip, CellRect{row, left, row + 1, right}, L' ', field);
    PutText(clip, row, start, text, field);
}

void DrawGroupBox(const LayerControlView& control, const CellRect& cells, const CellRect& clip,
                  attr_t attributes)
{
    if (cells.bottom - cells.top >= 2 && cells.right - cells.left >= 2)
        Frame(clip, cells, attributes);
    std::wstring text = WithoutAccessMarks(WideFromWindows1252(control.text));
    if (text.empty())
        return;
    int room = cells.right - cells.left - 4;
    if (room <= 0)
        return;
    if ((int)text.size() > room)
        text.resize((size_t)room);
    PutText(clip, cells.top, cells.left + 1, L" " + text + L" ", attributes);
}

// "[ OK ]", the default button "< OK >"; a label that is too wide for its button goes without
// brackets and may run over the button's edges rather than lose letters.
CellRect DrawButton(const LayerControlView& control, int row, const CellRect& cells,
                    const CellRect& clip, attr_t attributes)
{
    std::wstring label = WithoutAccessMarks(WideFromWindows1252(control.text));
    int width = cells.right - cells.left;
    std::wstring open = control.isDefault ? L"<" : L"[";
    std::wstring close = control.isDefault ? L">" : L"]";
    std::wstring shown = label;
    if ((int)label.size() + 4 <= width)
        shown = open + L" " + label + L" " + close;
    else if ((int)label.size() + 2 <= width)
        shown = open + label + close;
    int start = cells.left + FloorDivide(width - (int)shown.size(), 2);
    attr_t look = attributes;
    if (control.focused)
        look |= A_REVERSE;
    if (control.isDefault)
        look |= A_BOLD;
    PutText(clip, row, start, shown, look);
    CellRect area = cells;
    if (start < area.left)
        area.left = start;
    if (start + (int)shown.size() > area.right)
        area.right = start + (int)shown.size();
    return area;
}

void DrawProgress(const LayerControlView& control, const CellRect& cells, const CellRect& clip,
                  attr_t attributes)
{
    int width = cells.right - cells.left;
    long long span = (long long)control.rangeHigh - control.rangeLow;
    long long filled = 0;
    if (span > 0)
        filled = ((long long)control.position - control.rangeLow) * width / span;
    if (filled < 0)
        filled = 0;
    if (filled > width)
        filled = width;
    const Glyphs& glyphs = TerminalGlyphs();
    for (int row = cells.top; row < cells.bottom; ++row) {
        for (int i = 0; i < width; ++i)
            PutChar(clip, row, cells.left + i, i < filled ? glyphs.filled : glyphs.empty, attributes);
    }
}

void DrawUpDown(const LayerControlView& control, int row, const CellRect& cells,
                const CellRect& clip, attr_t attributes, std::vector<PresenterHit>* hits)
{
    const Glyphs& glyphs = TerminalGlyphs();
    int width = cells.right - cells.left;
    if (width >= 2) {
        PutChar(clip, row, cells.left, glyphs.up, attributes);
        PutChar(clip, row, cells.left + 1, glyphs.down, attributes);
        int middle = cells.left + width / 2;
        if (hits != nullptr) {
            hits->push_back({cells.top, cells.left, cells.bottom, middle, control.window,
                             HIT_SPIN_UP});
            hits->push_back({cells.top, middle, cells.bottom, cells.right, control.window,
                             HIT_SPIN_DOWN});
        }
        return;
    }
    // One cell wide: the arrows one above the other where there is room.
    int lower = cells.bottom - 1 > cells.top ? cells.bottom - 1 : cells.top;
    PutChar(clip, cells.top, cells.left, glyphs.up, attributes);
    if (lower != cells.top)
        PutChar(clip, lower, cells.left, glyphs.down, attributes);
    if (hits != nullptr) {
        hits->push_back({cells.top, cells.left, cells.top + 1, cells.right, control.window,
                         HIT_SPIN_UP});
        hits->push_back({lower, cells.left, cells.bottom, cells.right, control.window,
                         lower != cells.top ? HIT_SPIN_DOWN : HIT_SPIN_UP});
    }
}

void DrawControl(const LayerControlView& control, int originX, int originY, const CellRect& clip,
                 attr_t windowAttributes, std::vector<PresenterHit>* hits)
{
    if ((control.style & WS_VISIBLE) == 0)
        return;
    int x = originX + control.x;
    int y = originY + control.y;
    CellRect cells = ToCells(x, y, control.cx, control.cy);
    int row = MiddleRow(y, control.cy, cells);
    attr_t attributes = windowAttributes | (control.enabled ? A_NORMAL : A_DIM);
    if (!control.enabled)
        hits = nullptr;
    const std::string& kind = control.className;
    if (kind == "BUTTON") {
        if ((control.style & BS_TYPEMASK) == BS_GROUPBOX) {
            DrawGroupBox(control, cells, clip, attributes);
        } else {
            CellRect area = DrawButton(control, row, cells, clip, attributes);
            if (hits != nullptr)
                hits->push_back({area.top, area.left, area.bottom, area.right, control.window,
                                 HIT_BUTTON});
        }
    } else if (kind == "EDIT") {
        DrawEdit(control, row, cells, clip, attributes);
    } else if (kind == "STATIC") {
        DrawStatic(control, y, cells, clip, attributes);
    } else if (kind == "msctls_updown32") {
        DrawUpDown(control, row, cells, clip, attributes, hits);
    } else if (kind == "msctls_progress32") {
        DrawProgress(control, cells, clip, attributes);
    }
}

bool IsGroupBox(const LayerControlView& control)
{
    return control.className == "BUTTON" && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

void DrawWindow(const LayerWindowView& view, std::vector<PresenterHit>* hits)
{
    CellRect screen = {0, 0, LINES, COLS};
    CellRect client = ToCells(view.x, view.y, view.cx, view.cy);
    CellRect outer = {client.top - 1, client.left - 1, client.bottom + 1, client.right + 1};
    attr_t attributes = view.enabled ? A_NORMAL : A_DIM;
    Fill(screen, outer, L' ', attributes);
    Frame(screen, outer, attributes);
    // Message boxes always have a title bar; dialogs where their style says so.
    if ((view.style & WS_CAPTION) == WS_CAPTION || view.messageBoxType != 0) {
        CellRect bar = {outer.top, outer.left, outer.top + 1, outer.right};
        attr_t look = attributes | A_REVERSE;
        Fill(screen, bar, L' ', look);
        std::wstring caption = WideFromWindows1252(view.text);
        int room = outer.right - outer.left - 2;
        if (room > 0 && (int)caption.size() > room)
            caption.resize((size_t)room);
        PutText(screen, outer.top, outer.left + 1, caption, look);
    }
    // Group boxes first: they frame the controls that lie in them. The rest in creation order, so a
    // text that runs on past its control gives way to the controls made after it.
    for (const LayerControlView& control : view.controls) {
        if (IsGroupBox(control))
            DrawControl(control, view.x, view.y, client, attributes, hits);
    }
    for (const LayerControlView& control : view.controls) {
        if (!IsGroupBox(control))
            DrawControl(control, view.x, view.y, client, attributes, hits);
    }
}

}  // namespace

std::vector<PresenterHit> DrawViews(const std::vector<LayerWindowView>& views)
{
    std::vector<PresenterHit> hits;
    erase();
    for (size_t i = 0; i < views.size(); ++i) {
        bool topmost = i + 1 == views.size();
        DrawWindow(views[i], topmost && views[i].enabled ? &hits : nullptr);
    }
    return hits;
}
