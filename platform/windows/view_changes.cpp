// What the presenter waits on: a generation that moves on every visible change, and a wait for the
// next change. A change costs an atomic increment, and a wake-up only while someone waits.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "window_system.h"

namespace {

// On a cache line of their own: the thread that handles a worker's reports moves the generation on
// every one, and that must not take the line from threads that read what lies beside it.
struct alignas(64) ViewCounts {
    std::atomic<uint64_t> generation{1};
    std::atomic<int> waiters{0};
};

ViewCounts view;

struct ViewSignal {
    std::mutex lock;
    std::condition_variable changed;
};

ViewSignal& TheViewSignal(void)
{
    static ViewSignal* signal = new ViewSignal();
    return *signal;
}

}  // namespace

void NoteViewChange(void)
{
    view.generation.fetch_add(1);
    if (view.waiters.load() > 0) {
        ViewSignal& signal = TheViewSignal();
        std::lock_guard<std::mutex> held(signal.lock);
        signal.changed.notify_all();
    }
}

uint64_t LayerViewGeneration(void)
{
    return view.generation.load();
}

bool LayerWaitForViewChange(uint64_t seen, int timeoutMs)
{
    ViewSignal& signal = TheViewSignal();
    std::unique_lock<std::mutex> held(signal.lock);
    // Counted before looking, so that a change made meanwhile either is seen or wakes this wait.
    view.waiters.fetch_add(1);
    bool changed = signal.changed.wait_for(held, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                           [seen] { return view.generation.load() != seen; });
    view.waiters.fetch_sub(1);
    return changed;
}
