// Sent messages: handled at once on the window's own thread; from another thread they are queued to
// the owner, handled there, and the sender gets the answer only then. A sender that waits keeps
// answering what others send to its own windows, so two threads that send to each other go on.
//
// A send takes no lock on its way: it finds its target without one (see send_target.cpp), puts the
// message into the owner's inbox with one compare-and-swap and waits for the message's own done flag,
// which the owner sets. The owner takes messages out of its inbox, and answers them, under the lock.
#include <sched.h>

#include "window_system.h"

namespace {

// Puts the message in front of the inbox; false when the queue's thread has ended.
bool PutInInbox(ThreadQueue* queue, SentMessage* sent)
{
    // Written first, while the line is this thread's for the exchange anyway.
    queue->senderCpu.store(sched_getcpu(), std::memory_order_relaxed);
    SentMessage* newest = queue->inbox.load(std::memory_order_relaxed);
    do {
        if (newest == CLOSED_INBOX)
            return false;
        sent->next = newest;
    } while (!queue->inbox.compare_exchange_weak(newest, sent, std::memory_order_seq_cst, std::memory_order_relaxed));
    WakeQueue(queue);
    return true;
}

// Moves what came into the inbox, the oldest first, behind the messages taken before, and leaves the
// inbox empty (or closed).
void TakeFromInboxLocked(ThreadQueue* queue, SentMessage* leave)
{
    // Only a thread that ends closes its inbox, under the lock; a closed one stays closed. An empty
    // one is left alone, so that a look costs no write to the line that senders write.
    SentMessage* seen = queue->inbox.load(std::memory_order_seq_cst);
    if (seen == CLOSED_INBOX || (seen == nullptr && leave == nullptr))
        return;
    SentMessage* newest = queue->inbox.exchange(leave, std::memory_order_seq_cst);
    SentMessage* oldest = nullptr;
    SentMessage* last = newest;
    while (newest != nullptr) {
        SentMessage* older = newest->next;
        newest->next = oldest;
        oldest = newest;
        newest = older;
    }
    if (oldest == nullptr)
        return;
    if (queue->taken.load(std::memory_order_relaxed) == nullptr)
        queue->taken.store(oldest, std::memory_order_relaxed);
    else
        queue->lastTaken->next = oldest;
    queue->lastTaken = last;
}

SentMessage* TakeOldestLocked(ThreadQueue* queue)
{
    SentMessage* oldest = queue->taken.load(std::memory_order_relaxed);
    queue->taken.store(oldest->next, std::memory_order_relaxed);
    return oldest;
}

void Answer(SentMessage* sent, LRESULT result)
{
    sent->result = result;
    Complete(&sent->completion);
}

// Whether a message for this thread waits, without the lock. Another thread that takes messages from
// here (under the lock) leaves those it does not answer among the taken ones and wakes this thread.
bool SentWaiting(const ThreadQueue* queue)
{
    return queue->inbox.load(std::memory_order_acquire) != nullptr ||
           queue->taken.load(std::memory_order_relaxed) != nullptr;
}

// A send from another thread: queued to the owner, waited for, the answer read.
LRESULT SendToOwner(const SendTarget& target, uint64_t shape, UINT message, WPARAM wParam, LPARAM lParam)
{
    SentMessage sent = {target.window, message, wParam, lParam, 0, {false, target.own}, nullptr};
    if (!PutInInbox(target.queue, &sent)) {
        // The thread ended, and its windows went with it.
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // A window removed after the target was found may have had its queued messages answered
    // already, before this one came: then this one is answered here.
    if (TheWindowSystem().shape.load(std::memory_order_seq_cst) != shape) {
        std::lock_guard<std::mutex> held(TheWindowSystem().lock);
        if (FindWindowLocked(target.window) == nullptr)
            AnswerSentToGoneWindowsLocked(target.queue);
    }
    WaitAnsweringSent(target.own, &sent.completion, target.queue);
    return sent.result;
}

LRESULT Send(HWND window, bool item, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    uint64_t shape = TheWindowSystem().shape.load(std::memory_order_acquire);
    SendTarget target;
    if (!FindSendTarget(window, item, id, shape, &target))
        return 0;
    if (target.queue == target.own)
        return DeliverMessage(target.window, message, wParam, lParam);
    return SendToOwner(target, shape, message, wParam, lParam);
}

}  // namespace

bool SentWaitingLocked(ThreadQueue* queue)
{
    TakeFromInboxLocked(queue, nullptr);
    return queue->taken.load(std::memory_order_relaxed) != nullptr;
}

void AnswerOneSentMessage(std::unique_lock<std::mutex>& held, ThreadQueue* queue)
{
    SentMessage* sent = TakeOldestLocked(queue);
    // A window destroyed since the message was sent answers 0.
    Window* window = FindWindowLocked(sent->window);
    WNDPROC procedure = window != nullptr && window->queue == queue ? window->procedure : nullptr;
    held.unlock();
    Answer(sent, procedure != nullptr
                     ? CallProcedure(procedure, sent->window, sent->message, sent->wParam, sent->lParam)
                     : 0);
    held.lock();
}

void AnswerSentToGoneWindowsLocked(ThreadQueue* queue)
{
    TakeFromInboxLocked(queue, nullptr);
    SentMessage* kept = nullptr;
    SentMessage* lastKept = nullptr;
    for (SentMessage* sent = queue->taken.load(std::memory_order_relaxed); sent != nullptr;) {
        SentMessage* next = sent->next;
        if (FindWindowLocked(sent->window) == nullptr) {
            Answer(sent, 0);
        } else {
            sent->next = nullptr;
            if (lastKept == nullptr)
                kept = sent;
            else
                lastKept->next = sent;
            lastKept = sent;
        }
        sent = next;
    }
    queue->taken.store(kept, std::memory_order_relaxed);
    queue->lastTaken = lastKept;
    // Another thread may have moved them here from the inbox, where the queue's thread looks first.
    if (kept != nullptr)
        WakeQueue(queue);
}

void CloseInboxLocked(ThreadQueue* queue)
{
    TakeFromInboxLocked(queue, CLOSED_INBOX);
    while (queue->taken.load(std::memory_order_relaxed) != nullptr)
        Answer(TakeOldestLocked(queue), 0);
}

void WaitAnsweringSent(ThreadQueue* queue, const Completion* completion, const ThreadQueue* answerer)
{
    for (;;) {
        uint32_t seen = queue->signals.load(std::memory_order_acquire);
        if (completion->done.load(std::memory_order_acquire))
            return;
        if (SentWaiting(queue)) {
            std::unique_lock<std::mutex> held(TheWindowSystem().lock);
            if (SentWaitingLocked(queue))
                AnswerOneSentMessage(held, queue);
            continue;
        }
        WaitForWake(queue, seen, &completion->done, &answerer->waitCpu);
    }
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(window, false, 0, message, wParam, lParam);
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(dialog, true, id, message, wParam, lParam);
}
