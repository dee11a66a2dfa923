// Dialogs in the terminal: each control where its template puts it, a column for 3 dialog units and
// a row for 8 (terminal_presenter.h), inside a frame with a caption bar where the style asks for one,
// and the dialog in the middle of the screen where DS_CENTER asks for that. Positions are counted
// from the dialog's own corner, so a dialog looks the same wherever it lands. A label that is longer
// than its control runs on into the free room to its right, up to the next control; a push button
// always shows its brackets.
#include <algorithm>

#include "cell_drawing.h"

namespace {

bool IsGroupBox(const LayerControlView& control)
{
    return control.className == "BUTTON" && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

// The client area in cells: centred on the screen, or where the window system put the dialog.
CellRect ClientCells(const LayerWindowView& view)
{
    int columns = ColumnsOf(view.cx);
    int rows = RowsOf(view.cy);
    int left = ColumnsOf(view.x);
    int top = RowsOf(view.y);
    if ((view.style & DS_CENTER) != 0) {
        left = (COLS - (columns + 2)) / 2 + 1;
        top = (LINES - (rows + 2)) / 2 + 1;
    }
    return {top, left, top + rows, left + columns};
}

CellRect ControlCells(const CellRect& client, const LayerControlView& control)
{
    CellRect cells = {client.top + RowsOf(control.y), client.left + ColumnsOf(control.x),
                      client.top + RowsOf(control.y + control.cy),
                      client.left + ColumnsOf(control.x + control.cx)};
    if (cells.bottom <= cells.top)
        cells.bottom = cells.top + 1;
    if (cells.right <= cells.left)
        cells.right = cells.left + 1;
    return cells;
}

// The row in which a one-line control shows its text: the one that holds its vertical middle.
int MiddleRow(const CellRect& client, const LayerControlView& control, const CellRect& cells)
{
    int row = client.top + (control.y + control.cy / 2) / CELL_DIALOG_UNITS_Y;
    return std::clamp(row, cells.top, cells.bottom - 1);
}

// A dialog's controls with their cells, and the client area they lie in.
struct DialogCells {
    const LayerWindowView& view;
    CellRect client;
    std::vector<CellRect> controls;
};

// Where a label's free room on a row ends: at the next control to its right, at the side of a group
// box it lies in, or at the edge of the client area.
int FreeRoomEnd(const DialogCells& dialog, size_t index, int row)
{
    const CellRect& self = dialog.controls[index];
    int end = dialog.client.right;
    for (size_t i = 0; i < dialog.controls.size(); ++i) {
        const CellRect& other = dialog.controls[i];
        if (i == index || row < other.top || row >= other.bottom)
            continue;
        if (IsGroupBox(dialog.view.controls[i])) {
            if (other.left < self.left && self.left < other.right - 1)
                end = std::min(end, other.right - 1);
        } else if (other.left > self.left) {
            end = std::min(end, other.left);
        }
    }
    return end;
}

void DrawStatic(const DialogCells& dialog, size_t index, attr_t attributes)
{
    const LayerControlView& control = dialog.view.controls[index];
    const CellRect& cells = dialog.controls[index];
    DWORD type = control.style & SS_TYPEMASK;
    bool leftAligned = type == SS_LEFT || type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE;
    if (!leftAligned && type != SS_CENTER && type != SS_RIGHT)
        return;
    std::wstring text = ShownText(control.text);
    if ((control.style & SS_NOPREFIX) == 0)
        text = WithoutAccessMarks(text);
    int width = cells.right - cells.left;
    // Texts wrap at blanks where the control has the rows for it; a text that does not fit stays
    // on its line.
    std::vector<std::wstring> lines = WrappedLines(text, 0);
    if (type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE) {
        std::vector<std::wstring> wrapped = WrappedLines(text, width);
        if ((int)wrapped.size() <= cells.bottom - cells.top)
            lines = wrapped;
    }
    int row = cells.top;
    if ((control.style & SS_CENTERIMAGE) != 0 && lines.size() == 1)
        row = MiddleRow(dialog.client, control, cells);
    for (const std::wstring& line : lines) {
        int column = cells.left;
        CellRect clip = dialog.client;
        if (type == SS_CENTER)
            column += (width - (int)line.size()) / 2;
        else if (type == SS_RIGHT)
            column = cells.right - (int)line.size();
        else if ((int)line.size() > width)
            clip.right = std::min(clip.right, std::max(cells.right, FreeRoomEnd(dialog, index, row)));
        PutText(clip, row, column, line, attributes);
        ++row;
    }
}

void DrawEdit(const LayerControlView& control, int row, const CellRect& cells,
              const CellRect& clip, attr_t attributes)
{
    std::wstring text = ShownText(control.text);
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
    std::wstring text = WithoutAccessMarks(ShownText(control.text));
    if (text.empty())
        return;
    int room = cells.right - cells.left - 4;
    if (room <= 0)
        return;
    if ((int)text.size() > room)
        text.resize((size_t)room);
    PutText(clip, cells.top, cells.left + 1, L" " + text + L" ", attributes);
}

// The face sits in the middle of the button; a face wider than the button runs over its edges.
CellRect DrawButton(const LayerControlView& control, int row, const CellRect& cells,
                    const CellRect& clip, attr_t attributes)
{
    int width = cells.right - cells.left;
    std::wstring face =
        ButtonFace(WithoutAccessMarks(ShownText(control.text)), control.isDefault, width);
    int start = cells.left + (width - (int)face.size()) / 2;
    PutText(clip, row, start, face, ButtonAttributes(control, attributes));
    CellRect area = cells;
    area.left = std::min(area.left, start);
    area.right = std::max(area.right, start + (int)face.size());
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
    filled = std::clamp(filled, 0LL, (long long)width);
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

void DrawControl(const DialogCells& dialog, size_t index, attr_t windowAttributes,
                 std::vector<PresenterHit>* hits)
{
    const LayerControlView& control = dialog.view.controls[index];
    if ((control.style & WS_VISIBLE) == 0)
        return;
    const CellRect& cells = dialog.controls[index];
    const CellRect& clip = dialog.client;
    int row = MiddleRow(dialog.client, control, cells);
    attr_t attributes = windowAttributes | (control.enabled ? A_NORMAL : A_DIM);
    if (!control.enabled)
        hits = nullptr;
    const std::string& kind = control.className;
    if (kind == "BUTTON") {
        if (IsGroupBox(control)) {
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
        DrawStatic(dialog, index, attributes);
    } else if (kind == "msctls_updown32") {
        DrawUpDown(control, row, cells, clip, attributes, hits);
    } else if (kind == "msctls_progress32") {
        DrawProgress(control, cells, clip, attributes);
    }
}

}  // namespace

CellSize DialogNeed(const LayerWindowView& view)
{
    CellRect client = ClientCells(view);
    if ((view.style & DS_CENTER) != 0)
        return {client.right - client.left + 2, client.bottom - client.top + 2};
    return {client.right + 1, client.bottom + 1};
}

void DrawDialog(const LayerWindowView& view, std::vector<PresenterHit>* hits)
{
    DialogCells dialog = {view, ClientCells(view), {}};
    for (const LayerControlView& control : view.controls)
        dialog.controls.push_back(ControlCells(dialog.client, control));
    CellRect outer = {dialog.client.top - 1, dialog.client.left - 1, dialog.client.bottom + 1,
                      dialog.client.right + 1};
    attr_t attributes = view.enabled ? A_NORMAL : A_DIM;
    std::wstring caption = ShownText(view.text);
    DrawWindowFrame(outer, (view.style & WS_CAPTION) == WS_CAPTION ? &caption : nullptr,
                    attributes);
    // Group boxes first: they frame the controls that lie in them. The rest in creation order.
    for (size_t i = 0; i < view.controls.size(); ++i) {
        if (IsGroupBox(view.controls[i]))
            DrawControl(dialog, i, attributes, hits);
    }
    for (size_t i = 0; i < view.controls.size(); ++i) {
        if (!IsGroupBox(view.controls[i]))
            DrawControl(dialog, i, attributes, hits);
    }
}
