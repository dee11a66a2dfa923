// The dialog manager's keys, as IsDialogMessage handles them: Tab and Shift+Tab over the tab stops,
// Enter for the default button, Esc for Cancel; an arrow goes to a control that wants arrows and
// otherwise moves between push buttons; every other key goes to the control. The dialog manager
// knows controls only by their answers to WM_GETDLGCODE.
#include <vector>

#include "window_system.h"

namespace {

DWORD DialogCodeOf(HWND control, const MSG* message)
{
    return (DWORD)SendMessageA(control, WM_GETDLGCODE, message != nullptr ? message->wParam : 0, (LPARAM)message);
}

std::vector<HWND> ChildrenOf(HWND dialog)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(dialog);
    return window != nullptr ? window->children : std::vector<HWND>();
}

bool IsTabStop(HWND control)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(control);
    return window != nullptr && (window->style & WS_TABSTOP) != 0;
}

HWND CancelButtonOf(HWND dialog)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(dialog);
    return window != nullptr ? ChildWithIdLocked(window, IDCANCEL) : nullptr;
}

void MoveFocus(HWND dialog, HWND from, bool forward)
{
    HWND next = NextTabStop(dialog, from, forward);
    if (next == nullptr)
        return;
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(dialog);
    if (window != nullptr)
        SetFocusLocked(window->queue, next);
}

// Enter: the default button's command, also for a dialog without one (IDOK, no control); nothing
// when the default button is disabled.
void PressDefaultButton(HWND dialog, HWND focus, DWORD focusCode)
{
    std::vector<DialogCode> controls;
    for (HWND control : ChildrenOf(dialog))
        controls.push_back({control, DialogCodeOf(control, nullptr)});
    HWND button = DefaultButtonAmong({focus, focusCode}, controls);
    if (button != nullptr && IsWindowEnabled(button) == FALSE)
        return;
    int id = button != nullptr ? GetDlgCtrlID(button) : IDOK;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)button);
}

}  // namespace

bool TakesFocus(HWND control)
{
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(control);
        if (window == nullptr || (window->style & WS_VISIBLE) == 0 || window->enabled != 1)
            return false;
    }
    return (DialogCodeOf(control, nullptr) & DLGC_STATIC) == 0;
}

HWND NextTabStop(HWND dialog, HWND from, bool forward)
{
    std::vector<HWND> stops;
    for (HWND control : ChildrenOf(dialog)) {
        if (IsTabStop(control) && TakesFocus(control))
            stops.push_back(control);
    }
    if (stops.empty())
        return nullptr;
    size_t count = stops.size();
    size_t at = count;
    for (size_t i = 0; i < count; ++i) {
        if (stops[i] == from)
            at = i;
    }
    if (at == count)
        return forward ? stops[0] : stops[count - 1];
    return forward ? stops[(at + 1) % count] : stops[(at + count - 1) % count];
}

HWND DefaultButtonAmong(const DialogCode& focus, const std::vector<DialogCode>& controls)
{
    if ((focus.code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0)
        return focus.control;
    for (const DialogCode& control : controls) {
        if ((control.code & DLGC_DEFPUSHBUTTON) != 0)
            return control.control;
    }
    return nullptr;
}

void HandleDialogMessage(HWND dialog, const MSG& message, bool shift)
{
    if (message.message == WM_KEYDOWN) {
        DWORD code = DialogCodeOf(message.hwnd, &message);
        switch (message.wParam) {
        case VK_TAB:
            MoveFocus(dialog, message.hwnd, !shift);
            return;
        case VK_LEFT:
        case VK_RIGHT:
        case VK_UP:
        case VK_DOWN:
            if ((code & DLGC_WANTARROWS) != 0)
                break;
            if ((code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0 &&
                (message.wParam == VK_LEFT || message.wParam == VK_RIGHT))
                MoveFocus(dialog, message.hwnd, message.wParam == VK_RIGHT);
            return;
        case VK_RETURN:
            PressDefaultButton(dialog, message.hwnd, code);
            return;
        case VK_ESCAPE:
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)CancelButtonOf(dialog));
            return;
        default:
            break;
        }
    }
    DeliverMessage(message.hwnd, message.message, message.wParam, message.lParam);
}
