// The up-down control: a range, a position within it, and a buddy field that shows the position as
// a decimal number (UDS_SETBUDDYINT) and is read back when the position is asked for.
#include <algorithm>
#include <string>

#include "window_system.h"

namespace {

int Lowest(const Window* updown)
{
    return std::min(updown->rangeLow, updown->rangeHigh);
}

int Highest(const Window* updown)
{
    return std::max(updown->rangeLow, updown->rangeHigh);
}

void ShowInBuddyLocked(Window* updown)
{
    if ((updown->style & UDS_SETBUDDYINT) == 0)
        return;
    Window* buddy = FindWindowLocked(updown->buddy);
    if (buddy == nullptr)
        return;
    // No thousands separators: the programs' fields all ask for none.
    std::string text = std::to_string(updown->position);
    if (buddy->text != text) {
        buddy->text = text;
        NoteViewChange();
    }
}

// The buddy's text as a position: true only for a plain decimal number within the range.
bool ReadBuddyLocked(const Window* updown, int* value)
{
    Window* buddy = FindWindowLocked(updown->buddy);
    if (buddy == nullptr)
        return false;
    const std::string& text = buddy->text;
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    if (at == text.size())
        return false;
    long number = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9')
            return false;
        number = number * 10 + (text[at] - '0');
        if (number > 0x7FFF + 1)
            return false;
    }
    if (negative)
        number = -number;
    if (number < Lowest(updown) || number > Highest(updown))
        return false;
    *value = (int)number;
    return true;
}

void MoveToLocked(Window* updown, int position)
{
    if (updown->position != position) {
        updown->position = position;
        NoteViewChange();
    }
    ShowInBuddyLocked(updown);
}

LRESULT PositionAnswer(const Window* updown, bool failed)
{
    return (LRESULT)(DWORD)MAKELONG(updown->position, failed ? 1 : 0);
}

}  // namespace

void AttachBuddyLocked(Window* updown, HWND handle)
{
    updown->buddy = handle;
    Window* buddy = FindWindowLocked(handle);
    if (buddy == nullptr)
        return;
    if ((updown->style & UDS_ALIGNRIGHT) != 0) {
        // Sits on the buddy's right edge; the buddy gives up the room.
        buddy->cx -= updown->cx;
        updown->x = buddy->x + buddy->cx;
        updown->y = buddy->y;
        updown->cy = buddy->cy;
    }
    ShowInBuddyLocked(updown);
    NoteViewChange();
}

void StepUpDownLocked(Window* updown, bool up)
{
    if (updown->enabled != 1)
        return;
    int current = updown->position;
    int fromBuddy = 0;
    if ((updown->style & UDS_SETBUDDYINT) != 0 && ReadBuddyLocked(updown, &fromBuddy))
        current = fromBuddy;
    // The upper arrow moves toward the upper bound, also when that is the smaller number.
    int delta = updown->rangeHigh >= updown->rangeLow ? 1 : -1;
    if (!up)
        delta = -delta;
    int next = current + delta;
    bool wraps = (updown->style & UDS_WRAP) != 0;
    if (next > Highest(updown))
        next = wraps ? Lowest(updown) : Highest(updown);
    else if (next < Lowest(updown))
        next = wraps ? Highest(updown) : Lowest(updown);
    MoveToLocked(updown, next);
}

LRESULT UpDownProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message < UDM_SETRANGE || message > UDM_GETBUDDY)
        return DefWindowProcA(handle, message, wParam, lParam);
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* updown = FindWindowLocked(handle);
    if (updown == nullptr)
        return 0;
    switch (message) {
    case UDM_SETRANGE:
        // As on Windows: the low word is the upper bound, the high word the lower one.
        updown->rangeHigh = (short)LOWORD(lParam);
        updown->rangeLow = (short)HIWORD(lParam);
        NoteViewChange();
        return 0;
    case UDM_GETRANGE:
        return (LRESULT)(DWORD)MAKELONG(updown->rangeHigh, updown->rangeLow);
    case UDM_SETPOS: {
        int previous = updown->position;
        int wanted = (short)LOWORD(lParam);
        MoveToLocked(updown, std::clamp(wanted, Lowest(updown), Highest(updown)));
        return previous;
    }
    case UDM_GETPOS: {
        // The position comes from the buddy's text; without a buddy number there is none to give.
        if ((updown->style & UDS_SETBUDDYINT) == 0)
            return PositionAnswer(updown, true);
        int value = 0;
        if (!ReadBuddyLocked(updown, &value))
            return PositionAnswer(updown, true);
        if (updown->position != value) {
            updown->position = value;
            NoteViewChange();
        }
        return PositionAnswer(updown, false);
    }
    case UDM_SETBUDDY: {
        HWND previous = updown->buddy;
        AttachBuddyLocked(updown, (HWND)wParam);
        return (LRESULT)previous;
    }
    case UDM_GETBUDDY:
        return (LRESULT)updown->buddy;
    default:
        return 0;
    }
}
