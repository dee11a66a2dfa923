// Sent messages: handled at once on the window's own thread; from another thread they are queued to
// the owner, handled there, and the sender gets the answer only then. A sender that waits keeps
// answering what others send to its own windows, so two threads that send to each other go on.
#include "window_system.h"

void AnswerOneSentMessage(std::unique_lock<std::mutex>& held, ThreadQueue* queue)
{
    SentMessage* sent = queue->sent.front();
    queue->sent.pop_front();
    // A window destroyed since the message was sent answers 0.
    Window* window = FindWindowLocked(sent->window);
    bool deliverable = window != nullptr && window->queue == queue;
    held.unlock();
    LRESULT result =
        deliverable ? DeliverMessage(sent->window, sent->message, sent->wParam, sent->lParam) : 0;
    held.lock();
    sent->result = result;
    CompleteLocked(&sent->completion);
}

void WaitAnsweringSent(std::unique_lock<std::mutex>& held, ThreadQueue* queue, const bool* done)
{
    while (!*done) {
        if (!queue->sent.empty())
            AnswerOneSentMessage(held, queue);
        else
            WaitForWakeLocked(held, queue);
    }
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    Window* window = FindWindowOrFailLocked(handle);
    if (window == nullptr)
        return 0;
    ThreadQueue* own = OwnQueueLocked();
    if (window->queue == own) {
        held.unlock();
        return DeliverMessage(handle, message, wParam, lParam);
    }

    SentMessage sent = {handle, message, wParam, lParam, 0, {false, own}};
    window->queue->sent.push_back(&sent);
    WakeLocked(window->queue);
    WaitAnsweringSent(held, own, &sent.completion.done);
    return sent.result;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    HWND item = GetDlgItem(dialog, id);
    if (item == nullptr)
        return 0;
    return SendMessageA(item, message, wParam, lParam);
}
