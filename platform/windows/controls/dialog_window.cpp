// The dialog class (#32770): its dialog procedure sees every message first (TRUE means handled), the
// default handling takes the rest; a close request becomes Cancel. The dialog keeps its procedure,
// its result and, for a message box, the box's type.
#include "controls.h"

extern const WindowClass dialogClass;

namespace {

struct DialogState : ClassState {
    DLGPROC dialogProc = nullptr;
    INT_PTR result = 0;
    uint8_t messageBox = 0;
    UINT messageBoxType = 0;
};

DialogState* DialogOf(Window* window)
{
    return StateOfClass<DialogState>(window, dialogClass);
}

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE) {
        // A dialog is not destroyed by a close request: it becomes Cancel, and the dialog procedure
        // decides.
        HWND cancel = nullptr;
        {
            std::lock_guard<std::mutex> held(TheWindowSystem().lock);
            Window* window = FindWindowLocked(dialog);
            if (window == nullptr)
                return 0;
            cancel = ChildWithIdLocked(window, IDCANCEL);
        }
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
        return 0;
    }
    return DefWindowProcA(dialog, message, wParam, lParam);
}

LRESULT CALLBACK DialogProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    DLGPROC dialogProc = nullptr;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        DialogState* dialog = DialogOf(FindWindowLocked(handle));
        if (dialog != nullptr)
            dialogProc = dialog->dialogProc;
    }
    if (dialogProc != nullptr) {
        INT_PTR handled = dialogProc(handle, message, wParam, lParam);
        if (handled != FALSE)
            return handled;
    }
    return DefaultDialogHandling(handle, message, wParam, lParam);
}

}  // namespace

// A dialog is drawn as a window around its controls: it has no look of its own.
const WindowClass dialogClass = {WC_DIALOG, DialogProcedure, MakeState<DialogState>, nullptr};

void SetUpDialogLocked(Window* window, DLGPROC dialogProc, const UINT* messageBoxType)
{
    DialogState* dialog = DialogOf(window);
    dialog->dialogProc = dialogProc;
    dialog->messageBox = messageBoxType != nullptr ? 1 : 0;
    dialog->messageBoxType = messageBoxType != nullptr ? *messageBoxType : 0;
}

const UINT* MessageBoxTypeLocked(const Window* window)
{
    if (window->windowClass != &dialogClass)
        return nullptr;
    const DialogState* dialog = static_cast<const DialogState*>(window->state.get());
    return dialog->messageBox == 1 ? &dialog->messageBoxType : nullptr;
}

INT_PTR DialogResultLocked(Window* window)
{
    DialogState* dialog = DialogOf(window);
    return dialog != nullptr ? dialog->result : 0;
}

BOOL EndDialog(HWND handle, INT_PTR result)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(handle);
    DialogState* dialog = DialogOf(window);
    if (dialog == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The loop notices after the current message; the dialog disappears from view at once.
    dialog->result = result;
    window->ended = 1;
    WakeQueue(window->queue);
    NoteViewChange();
    return TRUE;
}
