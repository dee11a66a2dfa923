// Waking a thread for its queue (also when what it waits for is done), and the wait for that. A reply
// to a sent message usually comes within a microsecond or two, while falling asleep and being woken
// costs ten times as much; so a waiter first watches the queue's wake-up count for a short, bounded
// time, and only then sleeps on the condition variable. On a single processor there is nobody to
// watch for, and it sleeps at once.
#include <chrono>
#include <thread>

#include "../desktop/association_export.h"
#include "window_system.h"

namespace {

const auto SPIN_LIMIT = std::chrono::microseconds(200);

const bool spinning = std::thread::hardware_concurrency() > 1;

inline void PauseProcessor()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool WokenWhileSpinning(const ThreadQueue* queue, uint32_t seen)
{
    auto end = std::chrono::steady_clock::now() + SPIN_LIMIT;
    for (unsigned round = 1;; ++round) {
        if (queue->signals.load(std::memory_order_acquire) != seen)
            return true;
        PauseProcessor();
        if (round % 64 == 0 && std::chrono::steady_clock::now() >= end)
            return false;
    }
}

}  // namespace

void WakeLocked(ThreadQueue* queue)
{
    queue->signals.fetch_add(1, std::memory_order_release);
    queue->wake.notify_one();
}

void CompleteLocked(Completion* completion)
{
    if (completion == nullptr)
        return;
    completion->done = true;
    if (completion->waiter != nullptr)
        WakeLocked(completion->waiter);
}

void WaitForWakeLocked(std::unique_lock<std::mutex>& held, ThreadQueue* queue)
{
    uint32_t seen = queue->signals.load(std::memory_order_relaxed);
    if (spinning) {
        held.unlock();
        bool woken = WokenWhileSpinning(queue, seen);
        held.lock();
        if (woken)
            return;
    }
    // Every wake-up happens under the lock, so one that came after the spin is counted by now.
    if (queue->signals.load(std::memory_order_relaxed) != seen)
        return;
    queue->wake.wait(held);
}

void WaitWhenIdleLocked(std::unique_lock<std::mutex>& held, ThreadQueue* queue)
{
    // Done with the registry until the user acts: the desktop files catch up with it first. The
    // queue may have filled meanwhile, so the caller looks again before anything sleeps.
    if (AssociationsChangedHere()) {
        held.unlock();
        ExportAssociationsWhenIdle();
        held.lock();
        return;
    }
    WaitForWakeLocked(held, queue);
}
