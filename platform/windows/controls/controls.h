// What the built-in window classes share: each class is a record with its procedure, its own state
// and its look in a file of its own, listed in the class table (window_classes.cpp); the file
// declares its record extern before it defines it, so that the table reaches it. And what the
// dialog functions need of the dialog class.
#pragma once

#include "../window_system.h"

// A dialog just made takes its dialog procedure and, for a message box, the box's type (Windows
// keeps them in the dialog's extra bytes); messageBoxType is null for other dialogs.
void SetUpDialogLocked(Window* dialog, DLGPROC dialogProc, const UINT* messageBoxType);
// The result EndDialog gave it.
INT_PTR DialogResultLocked(Window* dialog);
// The message box's type; null for any other window.
const UINT* MessageBoxTypeLocked(const Window* window);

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

// An element of a look with nothing set but its kind.
inline LayerElement LookElement(LayerElementKind kind)
{
    LayerElement element = {};
    element.kind = kind;
    return element;
}
