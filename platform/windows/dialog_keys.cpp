// The dialog manager's keys: Tab and Shift+Tab over the tab stops, the arrows on a field with an
// up-down control, Enter for the default button, Space for the focused button, Esc and the close
// request for Cancel.
#include <vector>

#include "window_system.h"

namespace {

enum KeyAction : uint8_t { ACTION_NONE, ACTION_COMMAND, ACTION_CLICK, ACTION_CLOSE };

// Moves the focus to the next (or previous) tab stop in template order, wrapping at the ends.
void MoveFocusLocked(Window* dialog, bool forward)
{
    std::vector<HWND> stops;
    for (HWND child : dialog->children) {
        Window* control = FindWindowLocked(child);
        if ((control->style & WS_TABSTOP) != 0 && CanTakeFocus(control))
            stops.push_back(child);
    }
    if (stops.empty())
        return;
    size_t count = stops.size();
    size_t at = count;
    for (size_t i = 0; i < count; ++i) {
        if (stops[i] == dialog->focusChild)
            at = i;
    }
    size_t next;
    if (at == count)
        next = forward ? 0 : count - 1;
    else
        next = forward ? (at + 1) % count : (at + count - 1) % count;
    SetFocusLocked(dialog->queue, stops[next]);
}

Window* UpDownOfBuddyLocked(Window* dialog, HWND buddy)
{
    for (HWND child : dialog->children) {
        Window* control = FindWindowLocked(child);
        if (control->kind == KIND_UPDOWN && control->buddy == buddy)
            return control;
    }
    return nullptr;
}

Window* ChildWithIdLocked(Window* dialog, int id)
{
    for (HWND child : dialog->children) {
        Window* control = FindWindowLocked(child);
        if (control->id == id)
            return control;
    }
    return nullptr;
}

}  // namespace

void HandleDialogKey(HWND handle, LayerKeyCode key, char ch)
{
    KeyAction action = ACTION_NONE;
    int commandId = 0;
    HWND control = nullptr;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* dialog = FindWindowLocked(handle);
        if (dialog == nullptr)
            return;
        Window* focus = FindWindowLocked(dialog->focusChild);
        switch (key) {
        case LAYER_KEY_TAB:
        case LAYER_KEY_SHIFT_TAB:
            MoveFocusLocked(dialog, key == LAYER_KEY_TAB);
            break;
        case LAYER_KEY_LEFT:
        case LAYER_KEY_RIGHT:
            if (focus != nullptr && IsPushButton(focus))
                MoveFocusLocked(dialog, key == LAYER_KEY_RIGHT);
            break;
        case LAYER_KEY_UP:
        case LAYER_KEY_DOWN:
            if (focus != nullptr && focus->kind == KIND_EDIT) {
                Window* updown = UpDownOfBuddyLocked(dialog, focus->handle);
                if (updown != nullptr && (updown->style & UDS_ARROWKEYS) != 0)
                    StepUpDownLocked(updown, key == LAYER_KEY_UP);
            }
            break;
        case LAYER_KEY_ENTER: {
            Window* button = DefaultButtonLocked(dialog);
            if (button != nullptr && button->enabled != 1)
                break;
            action = ACTION_COMMAND;
            commandId = button != nullptr ? button->id : IDOK;
            control = button != nullptr ? button->handle : nullptr;
            break;
        }
        case LAYER_KEY_SPACE:
            if (focus != nullptr && IsPushButton(focus)) {
                action = ACTION_CLICK;
                control = focus->handle;
            }
            break;
        case LAYER_KEY_ESCAPE: {
            Window* cancel = ChildWithIdLocked(dialog, IDCANCEL);
            action = ACTION_COMMAND;
            commandId = IDCANCEL;
            control = cancel != nullptr ? cancel->handle : nullptr;
            break;
        }
        case LAYER_KEY_CLOSE:
            action = ACTION_CLOSE;
            break;
        case LAYER_KEY_CHAR:
            // Typing goes into a writable field; a number field takes digits only.
            if (focus != nullptr && focus->kind == KIND_EDIT && (focus->style & ES_READONLY) == 0 &&
                ch != 0 && ((focus->style & ES_NUMBER) == 0 || (ch >= '0' && ch <= '9'))) {
                focus->text += ch;
                NoteViewChange();
            }
            break;
        }
    }
    switch (action) {
    case ACTION_COMMAND:
        SendMessageA(handle, WM_COMMAND, MAKEWPARAM(commandId, BN_CLICKED), (LPARAM)control);
        break;
    case ACTION_CLICK:
        SendMessageA(control, BM_CLICK, 0, 0);
        break;
    case ACTION_CLOSE:
        // As Windows turns Alt+F4 into SC_CLOSE, WM_CLOSE and, for a dialog, Cancel.
        SendMessageA(handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        break;
    case ACTION_NONE:
        break;
    }
}
