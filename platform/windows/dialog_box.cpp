// Modal dialogs: built from a template, owner disabled while they run, WM_INITDIALOG with the
// caller's parameter, and a modal loop on the calling thread until EndDialog.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../desktop/association_export.h"
#include "../text/windows1252_text.h"
#include "window_system.h"

namespace {

void PlaceLocked(Window* dialog, const LayerDialogTemplate* dialogTemplate, Window* owner)
{
    if ((dialogTemplate->style & DS_CENTER) != 0)
        CentreOnScreenLocked(dialog);
    else if (owner != nullptr) {
        dialog->x = owner->x + dialogTemplate->x;
        dialog->y = owner->y + dialogTemplate->y;
    }
}

// The dialog and its controls in template order; null when a control cannot be made.
HWND CreateFromTemplateLocked(const LayerDialogTemplate* dialogTemplate, HWND owner,
                              DLGPROC dialogProc, UINT messageBoxType)
{
    HWND dialog = CreateWindowLocked(WC_DIALOG, dialogTemplate->caption,
                                     dialogTemplate->style & ~WS_CHILD, dialogTemplate->exStyle,
                                     dialogTemplate->x, dialogTemplate->y, dialogTemplate->cx,
                                     dialogTemplate->cy, owner, 0);
    if (dialog == nullptr)
        return nullptr;
    Window* window = FindWindowLocked(dialog);
    window->initialized = 0;
    window->dialogProc = dialogProc;
    window->messageBoxType = messageBoxType;
    PlaceLocked(window, dialogTemplate, FindWindowLocked(window->owner));

    for (int i = 0; i < dialogTemplate->itemCount; ++i) {
        const LayerDialogItem& item = dialogTemplate->items[i];
        HWND control = CreateWindowLocked(item.className, item.text, item.style | WS_CHILD,
                                          item.exStyle, item.x, item.y, item.cx, item.cy, dialog,
                                          item.id);
        if (control == nullptr) {
            RemoveWindowTreeLocked(dialog);
            return nullptr;
        }
    }
    return dialog;
}

HWND FirstTabStopLocked(Window* dialog)
{
    for (HWND child : dialog->children) {
        Window* control = FindWindowLocked(child);
        if ((control->style & WS_TABSTOP) != 0 && CanTakeFocus(control))
            return child;
    }
    return nullptr;
}

// Sent messages first, then the user's input through the dialog keys, then posted messages, until
// the dialog has ended. WM_QUIT ends the loop and stays queued for the loop outside.
void RunModalLoop(HWND handle)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    ThreadQueue* queue = OwnQueueLocked();
    for (;;) {
        Window* dialog = FindWindowLocked(handle);
        if (dialog == nullptr || dialog->ended == 1)
            return;
        if (!queue->sent.empty()) {
            AnswerOneSentMessage(held, queue);
        } else if (!queue->input.empty()) {
            InputEvent event = queue->input.front();
            queue->input.pop_front();
            held.unlock();
            HandleInput(event);
            held.lock();
        } else if (!queue->posted.empty()) {
            MSG message = queue->posted.front();
            if (message.message == WM_QUIT) {
                dialog->ended = 1;
                return;
            }
            queue->posted.pop_front();
            if (message.hwnd == nullptr || FindWindowLocked(message.hwnd) == nullptr)
                continue;  // a thread message has no window to go to here, as on Windows
            held.unlock();
            DeliverMessage(message.hwnd, message.message, message.wParam, message.lParam);
            held.lock();
        } else if (AssociationsChangedHere()) {
            // Done with the registry until the user acts: the desktop files catch up now.
            held.unlock();
            ExportAssociationsWhenIdle();
            held.lock();
        } else {
            WaitForWakeLocked(held, queue);
        }
    }
}

}  // namespace

bool LayerAutomationOrPresenter(void)
{
    return LayerAutomationEnabled() || PresenterActive();
}

INT_PTR RunDialog(const LayerDialogTemplate* dialogTemplate, HWND owner, DLGPROC dialogProc,
                  LPARAM initParam, UINT messageBoxType)
{
    HWND dialog;
    HWND ownerTop = nullptr;
    HWND firstStop;
    bool disabledOwner = false;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* ownerWindow = TopLevelOfLocked(FindWindowLocked(owner));
        if (ownerWindow != nullptr)
            ownerTop = ownerWindow->handle;
        dialog = CreateFromTemplateLocked(dialogTemplate, ownerTop, dialogProc, messageBoxType);
        if (dialog == nullptr)
            return -1;
        if (ownerWindow != nullptr && ownerWindow->enabled == 1) {
            SetEnabledLocked(ownerWindow, false);
            disabledOwner = true;
        }
        firstStop = FirstTabStopLocked(FindWindowLocked(dialog));
    }

    INT_PTR focusDefault = DeliverMessage(dialog, WM_INITDIALOG, (WPARAM)firstStop, initParam);
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(dialog);
        if (window != nullptr) {
            // TRUE from WM_INITDIALOG puts the focus on the first tab stop; FALSE leaves it where
            // the procedure put it, or on the dialog itself.
            Window* focus = FindWindowLocked(window->queue->focus);
            if (focusDefault != FALSE && FindWindowLocked(firstStop) != nullptr)
                SetFocusLocked(window->queue, firstStop);
            else if (TopLevelOfLocked(focus) != window)
                SetFocusLocked(window->queue, dialog);
            window->initialized = 1;
            NoteViewChange();
        }
    }

    RunModalLoop(dialog);

    INT_PTR result = 0;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(dialog);
        if (window != nullptr)
            result = window->dialogResult;
        // The owner comes back before the dialog goes, with the focus it had.
        Window* ownerWindow = FindWindowLocked(ownerTop);
        if (ownerWindow != nullptr && disabledOwner)
            SetEnabledLocked(ownerWindow, true);
        if (ownerWindow != nullptr && ownerWindow->queue == OwnQueueLocked()) {
            HWND back = FindWindowLocked(ownerWindow->focusChild) != nullptr ? ownerWindow->focusChild
                                                                            : ownerTop;
            SetFocusLocked(ownerWindow->queue, back);
        }
    }
    DestroyWindow(dialog);
    return result;
}

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC dialogProc,
                        LPARAM initParam)
{
    int id = 0;
    if (IS_INTRESOURCE(templateName))
        id = (int)(uintptr_t)templateName;
    else if (templateName != nullptr && templateName[0] == '#')
        id = atoi(templateName + 1);
    const LayerDialogTemplate* dialogTemplate = LayerFindDialogTemplate(instance, id);
    if (dialogTemplate == nullptr) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return -1;
    }
    // Nothing can be shown without a terminal to draw in, unless a test drives the windows; the
    // user learns why nothing happens.
    if (!LayerAutomationOrPresenter()) {
        std::string caption = Utf8FromWindows1252(dialogTemplate->caption);
        std::string line = (caption.empty() ? "" : caption + ": ") +
                           "this dialog needs a terminal (standard input and output on one, TERM set)\n";
        fwrite(line.data(), 1, line.size(), stderr);
        fflush(stderr);
        return -1;
    }
    return RunDialog(dialogTemplate, owner, dialogProc, initParam, 0);
}

BOOL EndDialog(HWND dialog, INT_PTR result)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowLocked(dialog);
    if (window == nullptr || window->kind != KIND_DIALOG) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The loop notices after the current message; the dialog disappears from view at once.
    window->dialogResult = result;
    window->ended = 1;
    WakeLocked(window->queue);
    NoteViewChange();
    return TRUE;
}
