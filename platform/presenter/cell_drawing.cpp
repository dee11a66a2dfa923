// Putting characters on the screen for the drawing parts: glyphs for the terminal's encoding, texts
// as shown, clipped characters, frames, caption bars and button faces.
#include "cell_drawing.h"

#include "layer/text/locale_text.h"
#include "layer/text/windows1252_text.h"

namespace {

int FloorDivide(int value, int divisor)
{
    int quotient = value / divisor;
    if (value % divisor != 0 && value < 0)
        --quotient;
    return quotient;
}

bool Inside(const CellRect& clip, int row, int column)
{
    return row >= clip.top && row < clip.bottom && column >= clip.left && column < clip.right && row >= 0 &&
           row < LINES && column >= 0 && column < COLS;
}

bool AllShown(const Glyphs& glyphs)
{
    for (wchar_t c : {glyphs.filled, glyphs.empty, glyphs.up, glyphs.down, glyphs.horizontal, glyphs.vertical,
                      glyphs.topLeft, glyphs.topRight, glyphs.bottomLeft, glyphs.bottomRight}) {
        if (!LocaleShows(c))
            return false;
    }
    return true;
}

}  // namespace

const Glyphs& TerminalGlyphs(void)
{
    static const Glyphs unicode = {L'\u2588', L'\u2591', L'\u25B2', L'\u25BC', L'\u2500',
                                   L'\u2502', L'\u250C', L'\u2510', L'\u2514', L'\u2518'};
    static const Glyphs ascii = {L'#', L'.', L'^', L'v', L'-', L'|', L'+', L'+', L'+', L'+'};
    static const bool shown = AllShown(unicode);
    return shown ? unicode : ascii;
}

CellRect ScreenCells(void)
{
    return {0, 0, LINES, COLS};
}

int ColumnsOf(int dialogUnitsX)
{
    return FloorDivide(dialogUnitsX + CELL_DIALOG_UNITS_X / 2, CELL_DIALOG_UNITS_X);
}

int RowsOf(int dialogUnitsY)
{
    return FloorDivide(dialogUnitsY + CELL_DIALOG_UNITS_Y / 2, CELL_DIALOG_UNITS_Y);
}

std::wstring ShownText(const std::string& windowsText)
{
    return ShowableText(WideFromWindows1252(windowsText));
}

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

void PutText(const CellRect& clip, int row, int column, const std::wstring& text, attr_t attributes)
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
    const Glyphs& glyphs = TerminalGlyphs();
    int last = area.bottom - 1;
    int right = area.right - 1;
    for (int column = area.left + 1; column < right; ++column) {
        PutChar(clip, area.top, column, glyphs.horizontal, attributes);
        PutChar(clip, last, column, glyphs.horizontal, attributes);
    }
    for (int row = area.top + 1; row < last; ++row) {
        PutChar(clip, row, area.left, glyphs.vertical, attributes);
        PutChar(clip, row, right, glyphs.vertical, attributes);
    }
    PutChar(clip, area.top, area.left, glyphs.topLeft, attributes);
    PutChar(clip, area.top, right, glyphs.topRight, attributes);
    PutChar(clip, last, area.left, glyphs.bottomLeft, attributes);
    PutChar(clip, last, right, glyphs.bottomRight, attributes);
}

void DrawWindowFrame(const CellRect& outer, const std::wstring* caption, attr_t attributes)
{
    CellRect screen = ScreenCells();
    Fill(screen, outer, L' ', attributes);
    Frame(screen, outer, attributes);
    if (caption == nullptr)
        return;
    CellRect bar = {outer.top, outer.left, outer.top + 1, outer.right};
    attr_t look = attributes | A_REVERSE;
    Fill(screen, bar, L' ', look);
    std::wstring shown = *caption;
    int room = outer.right - outer.left - 2;
    if (room > 0 && (int)shown.size() > room)
        shown.resize((size_t)room);
    PutText(screen, outer.top, outer.left + 1, shown, look);
}

const LayerElement* ElementOf(const LayerControlView& control, LayerElementKind kind)
{
    for (const LayerElement& element : control.look) {
        if (element.kind == kind)
            return &element;
    }
    return nullptr;
}

std::wstring ElementText(const LayerControlView& control, const LayerElement& element)
{
    std::wstring text = ShownText(control.text);
    return element.accessMarks ? WithoutAccessMarks(text) : text;
}

std::wstring ButtonFace(const std::wstring& label, bool isDefault, int width)
{
    std::wstring open = isDefault ? L"<" : L"[";
    std::wstring close = isDefault ? L">" : L"]";
    if ((int)label.size() + 4 <= width)
        return open + L" " + label + L" " + close;
    return open + label + close;
}

attr_t ButtonAttributes(const LayerControlView& button, attr_t attributes)
{
    attr_t look = attributes;
    if (button.focused)
        look |= A_REVERSE;
    if (button.isDefault)
        look |= A_BOLD;
    return look;
}
