// The whole screen: the windows bottom first, the topmost one clickable. When the terminal is too
// small for any of them to be drawn complete, the screen shows only a line in its middle that says
// how large the terminal must be; the windows come back with a resize, and keys still reach them
// meanwhile.
#include <algorithm>
#include <string>

#include "layer/text/locale_text.h"
#include "cell_drawing.h"

namespace {

CellSize Need(const LayerWindowView& view)
{
    return view.messageBox ? MessageBoxNeed(view) : DialogNeed(view);
}

void DrawTooSmall(const CellSize& need)
{
    // The size stays together on a line where the terminal is too narrow for the whole sentence.
    const wchar_t KEEP = L'\u00A0';
    std::wstring notice = L"Das Terminal ist zu klein: mindestens " + std::to_wstring(need.columns) + KEEP + L'\u00D7' +
                          KEEP + std::to_wstring(need.rows) + L" Zeichen n\u00F6tig.";
    CellRect screen = ScreenCells();
    std::vector<std::wstring> lines = WrappedLines(notice, COLS);
    int row = (LINES - (int)lines.size()) / 2;
    for (std::wstring line : lines) {
        std::replace(line.begin(), line.end(), KEEP, L' ');
        line = ShowableText(line);
        PutText(screen, row++, (COLS - (int)line.size()) / 2, line, A_NORMAL);
    }
}

}  // namespace

std::vector<PresenterHit> DrawViews(const std::vector<LayerWindowView>& views)
{
    std::vector<PresenterHit> hits;
    erase();
    CellSize need = {0, 0};
    for (const LayerWindowView& view : views) {
        CellSize own = Need(view);
        need = {std::max(need.columns, own.columns), std::max(need.rows, own.rows)};
    }
    if (need.columns > COLS || need.rows > LINES) {
        DrawTooSmall(need);
        return hits;
    }
    for (size_t i = 0; i < views.size(); ++i) {
        bool clickable = i + 1 == views.size() && views[i].enabled;
        if (views[i].messageBox)
            DrawMessageBox(views[i], clickable ? &hits : nullptr);
        else
            DrawDialog(views[i], clickable ? &hits : nullptr);
    }
    return hits;
}
