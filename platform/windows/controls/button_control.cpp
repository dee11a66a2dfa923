// Buttons: push buttons, the default push button and group boxes (a button style that only frames
// other controls). A push button is pressed by a click, by Space while it has the focus, or by
// BM_CLICK, and tells its parent with WM_COMMAND (the button's id, BN_CLICKED) as Windows does.
#include "controls.h"

extern const WindowClass buttonClass;

namespace {

DWORD ButtonDialogCode(DWORD style)
{
    switch (style & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
        return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_DEFPUSHBUTTON:
        return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_GROUPBOX:
        return DLGC_STATIC;
    default:
        return DLGC_BUTTON;
    }
}

bool IsPushButton(DWORD style)
{
    return (ButtonDialogCode(style) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
}

void Press(HWND handle)
{
    HWND parent = nullptr;
    int id = 0;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* button = FindWindowLocked(handle);
        if (button == nullptr || !IsPushButton(button->style) || button->enabled != 1)
            return;
        parent = button->parent;
        id = button->id;
    }
    if (parent != nullptr)
        SendMessageA(parent, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)handle);
}

DWORD StyleOf(HWND handle)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* button = FindWindowLocked(handle);
    return button != nullptr ? button->style : 0;
}

LRESULT CALLBACK ButtonProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        return ButtonDialogCode(StyleOf(handle));
    case BM_CLICK:
    case WM_LBUTTONUP:
        Press(handle);
        return 0;
    case WM_LBUTTONDOWN:
        // A group box is no control to work with: it takes no focus.
        if ((StyleOf(handle) & BS_TYPEMASK) != BS_GROUPBOX)
            SetFocus(handle);
        return 0;
    case WM_KEYDOWN:
        if (wParam != VK_SPACE)
            break;
        Press(handle);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

// A group box is a titled frame; every other button a face, clicked in its middle.
void DescribeButton(const Window* window, LayerControlView* view)
{
    view->dialogCode = ButtonDialogCode(window->style);
    bool groupBox = (window->style & BS_TYPEMASK) == BS_GROUPBOX;
    LayerElement element = LookElement(groupBox ? ELEMENT_FRAME : ELEMENT_BUTTON);
    element.accessMarks = true;
    if (!groupBox) {
        element.clickCount = 1;
        element.clicks[0] = {window->cx / 2, window->cy / 2};
    }
    view->look.push_back(element);
}

}  // namespace

const WindowClass buttonClass = {"BUTTON", ButtonProcedure, nullptr, DescribeButton};
