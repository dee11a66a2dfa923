// Where a message is handled: the window's procedure (its class's, or one put in front of it, which
// passes on to the one before it with CallWindowProcA), and DefWindowProcA for what the procedure
// leaves.
#include "window_system.h"

namespace {

std::atomic<LayerMessageHook> messageHook{nullptr};

}  // namespace

void LayerSetMessageHook(LayerMessageHook hook)
{
    messageHook.store(hook);
}

LRESULT DeliverMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    WNDPROC procedure;
    {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        Window* window = FindWindowLocked(handle);
        if (window == nullptr)
            return 0;
        procedure = window->procedure;
    }
    return CallProcedure(procedure, handle, message, wParam, lParam);
}

LRESULT CallProcedure(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    LayerMessageHook hook = messageHook.load(std::memory_order_relaxed);
    if (hook != nullptr)
        hook(handle, message, wParam, lParam);
    return procedure(handle, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message has been seen on its way to the window already: no hook sees it again.
    if (procedure == nullptr)
        return 0;
    return procedure(handle, message, wParam, lParam);
}

LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (HandleTextMessage(handle, message, wParam, lParam, &result))
        return result;
    switch (message) {
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4) {
            HWND top = nullptr;
            {
                std::lock_guard<std::mutex> held(TheWindowSystem().lock);
                Window* window = TopLevelOfLocked(FindWindowLocked(handle));
                if (window != nullptr)
                    top = window->handle;
            }
            if (top != nullptr)
                SendMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        if ((wParam & 0xFFF0u) == SC_CLOSE)
            SendMessageA(handle, WM_CLOSE, 0, 0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}
