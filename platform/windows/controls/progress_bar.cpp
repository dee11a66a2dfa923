// The progress bar: a range (0 .. 100 when new) and a position kept within it.
#include "controls.h"

extern const WindowClass progressBarClass;

namespace {

struct ProgressBarState : ClassState {
    int rangeLow = 0;
    int rangeHigh = 100;
    int position = 0;
};

int Clamp(int value, int low, int high)
{
    if (value < low)
        return low;
    if (value > high)
        return high;
    return value;
}

// Moves the bar; answers the position it had before.
LRESULT MoveTo(ProgressBarState* bar, int position)
{
    int previous = bar->position;
    bar->position = Clamp(position, bar->rangeLow, bar->rangeHigh);
    if (bar->position != previous)
        NoteViewChange();
    return previous;
}

LRESULT CALLBACK ProgressBarProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < PBM_SETRANGE || message > PBM_GETPOS)
        return DefWindowProcA(handle, message, wParam, lParam);
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    ProgressBarState* bar = StateOfClass<ProgressBarState>(FindWindowLocked(handle), progressBarClass);
    if (bar == nullptr)
        return 0;
    switch (message) {
    case PBM_SETRANGE: {
        // The low word is the lower end, the high word the upper; the answer packs the old range the
        // same way.
        LRESULT previous = static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(bar->rangeLow, bar->rangeHigh)));
        bar->rangeLow = LOWORD(lParam);
        bar->rangeHigh = HIWORD(lParam);
        if (bar->rangeHigh < bar->rangeLow)
            bar->rangeHigh = bar->rangeLow;
        bar->position = Clamp(bar->position, bar->rangeLow, bar->rangeHigh);
        NoteViewChange();
        return previous;
    }
    case PBM_SETPOS:
        return MoveTo(bar, static_cast<int>(static_cast<INT_PTR>(wParam)));
    case PBM_DELTAPOS:
        return MoveTo(bar, bar->position + static_cast<int>(static_cast<INT_PTR>(wParam)));
    case PBM_GETPOS:
        return bar->position;
    case PBM_GETRANGE:
        // wParam TRUE asks for the lower end, FALSE for the upper.
        return wParam != 0 ? bar->rangeLow : bar->rangeHigh;
    default:
        return 0;
    }
}

// Filled as far as the position has come through the range.
void DescribeProgressBar(const Window* window, LayerControlView* view)
{
    const ProgressBarState* bar = static_cast<const ProgressBarState*>(window->state.get());
    LayerElement fill = LookElement(ELEMENT_FILL);
    fill.filled = (long long)bar->position - bar->rangeLow;
    fill.whole = (long long)bar->rangeHigh - bar->rangeLow;
    view->look.push_back(fill);
}

}  // namespace

const WindowClass progressBarClass = {PROGRESS_CLASSA, ProgressBarProcedure, MakeState<ProgressBarState>,
                                      DescribeProgressBar};
