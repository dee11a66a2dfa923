// The built-in window classes, each with its procedure and its own state in a file of its own, and
// what the dialog functions need of the dialog class.
#pragma once

#include "../window_system.h"

extern const WindowClass dialogClass;
extern const WindowClass staticClass;
extern const WindowClass editClass;
extern const WindowClass buttonClass;  // push buttons and group boxes
extern const WindowClass upDownClass;
extern const WindowClass progressBarClass;

// A dialog just made takes its dialog procedure and, for a message box, the box's type (Windows
// keeps them in the dialog's extra bytes); messageBoxType is null for other dialogs.
void SetUpDialogLocked(Window* dialog, DLGPROC dialogProc, const UINT* messageBoxType);
// The result EndDialog gave it.
INT_PTR DialogResultLocked(Window* dialog);

// A class's own state of a window of that class; null for a window of another class.
template <typename State>
State* StateOfClass(Window* window, const WindowClass& windowClass)
{
    if (window == nullptr || window->windowClass != &windowClass)
        return nullptr;
    return static_cast<State*>(window->state.get());
}

template <typename State>
std::unique_ptr<ClassState> MakeState(void)
{
    return std::make_unique<State>();
}

// The view of a control that shows a range and a position in it (an up-down control, a progress
// bar): its state's rangeLow, rangeHigh and position.
template <typename State>
void DescribeRange(const Window* window, ClassView* view)
{
    const State* state = static_cast<const State*>(window->state.get());
    view->rangeLow = state->rangeLow;
    view->rangeHigh = state->rangeHigh;
    view->position = state->position;
}
