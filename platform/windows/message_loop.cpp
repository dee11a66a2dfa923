// Posted messages and the non-modal message loop. GetMessageA and PeekMessageA answer sent messages
// and handle the user's input inside the call, as Windows handles sent messages there; only posted
// messages come out.
#include "../desktop/association_export.h"
#include "window_system.h"

namespace {

bool IsWithin(HWND handle, HWND ancestor)
{
    for (Window* window = FindWindowLocked(handle); window != nullptr;
         window = FindWindowLocked(window->parent)) {
        if (window->handle == ancestor)
            return true;
    }
    return false;
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && !IsWithin(message.hwnd, window))
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return message.message >= filterMin && message.message <= filterMax;
}

// Answers what was sent and handles the input that waits; then takes the first matching posted
// message. A message for a window destroyed since it was posted is dropped.
bool NextPostedMessage(std::unique_lock<std::mutex>& held, ThreadQueue* queue, MSG* message,
                       HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    for (;;) {
        if (!queue->sent.empty()) {
            AnswerOneSentMessage(held, queue);
            continue;
        }
        if (!queue->input.empty()) {
            InputEvent event = queue->input.front();
            queue->input.pop_front();
            held.unlock();
            HandleInput(event);
            held.lock();
            continue;
        }
        for (auto posted = queue->posted.begin(); posted != queue->posted.end();) {
            if (posted->hwnd != nullptr && FindWindowLocked(posted->hwnd) == nullptr) {
                posted = queue->posted.erase(posted);
                continue;
            }
            if (Matches(*posted, window, filterMin, filterMax)) {
                *message = *posted;
                if (remove)
                    queue->posted.erase(posted);
                return true;
            }
            ++posted;
        }
        return false;
    }
}

void Post(ThreadQueue* queue, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG posted = {};
    posted.hwnd = window;
    posted.message = message;
    posted.wParam = wParam;
    posted.lParam = lParam;
    queue->posted.push_back(posted);
    WakeLocked(queue);
}

LayerKeyCode KeyOfVirtualKey(WPARAM virtualKey, bool* known)
{
    *known = true;
    switch (virtualKey) {
    case VK_TAB: return LAYER_KEY_TAB;
    case VK_UP: return LAYER_KEY_UP;
    case VK_DOWN: return LAYER_KEY_DOWN;
    case VK_LEFT: return LAYER_KEY_LEFT;
    case VK_RIGHT: return LAYER_KEY_RIGHT;
    case VK_RETURN: return LAYER_KEY_ENTER;
    case VK_SPACE: return LAYER_KEY_SPACE;
    case VK_ESCAPE: return LAYER_KEY_ESCAPE;
    default: *known = false; return LAYER_KEY_CHAR;
    }
}

}  // namespace

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    if (handle == nullptr) {
        Post(OwnQueueLocked(), nullptr, message, wParam, lParam);
        return TRUE;
    }
    Window* window = FindWindowOrFailLocked(handle);
    if (window == nullptr)
        return FALSE;
    Post(window->queue, handle, message, wParam, lParam);
    return TRUE;
}

BOOL PostThreadMessageA(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    auto queue = system.queues.find(threadId);
    if (queue == system.queues.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Post(queue->second, nullptr, message, wParam, lParam);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Post(OwnQueueLocked(), nullptr, WM_QUIT, (WPARAM)exitCode, 0);
}

BOOL GetMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    ThreadQueue* queue = OwnQueueLocked();
    while (!NextPostedMessage(held, queue, message, window, filterMin, filterMax, true)) {
        if (AssociationsChangedHere()) {
            held.unlock();
            ExportAssociationsWhenIdle();
            held.lock();
            continue;
        }
        WaitForWakeLocked(held, queue);
    }
    return message->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    ThreadQueue* queue = OwnQueueLocked();
    bool remove = (removeMessage & PM_REMOVE) != 0;
    return NextPostedMessage(held, queue, message, window, filterMin, filterMax, remove) ? TRUE
                                                                                         : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    // Character messages come as such from the input; nothing to translate.
    return message != nullptr && (message->message == WM_KEYDOWN || message->message == WM_SYSKEYDOWN)
               ? TRUE
               : FALSE;
}

LRESULT DispatchMessageA(const MSG* message)
{
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(message->hwnd);
        if (window == nullptr || window->queue != OwnQueueLocked())
            return 0;
    }
    return DeliverMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL IsDialogMessageA(HWND dialog, LPMSG message)
{
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        if (FindWindowLocked(dialog) == nullptr || message == nullptr ||
            !IsWithin(message->hwnd, dialog))
            return FALSE;
    }
    bool known = false;
    if (message->message == WM_KEYDOWN) {
        LayerKeyCode key = KeyOfVirtualKey(message->wParam, &known);
        if (known) {
            HandleDialogKey(dialog, key, 0);
            return TRUE;
        }
    } else if (message->message == WM_CHAR) {
        HandleDialogKey(dialog, LAYER_KEY_CHAR, (char)message->wParam);
        return TRUE;
    }
    DispatchMessageA(message);
    return TRUE;
}
