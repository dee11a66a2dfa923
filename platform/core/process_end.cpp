// The program's threads, and the hold on their file transfers once the process is to end.
#include "layer/core/process_end.h"

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

std::atomic<bool> ending{false};

struct Threads {
    std::mutex lock;
    std::vector<ProgramThread> running;
};

Threads& TheThreads()
{
    static Threads* threads = new Threads;  // never destroyed: threads may outlive main
    return *threads;
}

thread_local bool programThread = false;
thread_local DWORD ownId = 0;

void MarkHeld(void)
{
    Threads& threads = TheThreads();
    std::lock_guard<std::mutex> held(threads.lock);
    for (ProgramThread& thread : threads.running) {
        if (thread.id == ownId)
            thread.held = true;
    }
}

}  // namespace

void ProgramThreadBegins(DWORD threadId)
{
    Threads& threads = TheThreads();
    std::lock_guard<std::mutex> held(threads.lock);
    threads.running.push_back({threadId, false});
    programThread = true;
    ownId = threadId;
}

void ProgramThreadEnds(void)
{
    if (!programThread)
        return;
    Threads& threads = TheThreads();
    std::lock_guard<std::mutex> held(threads.lock);
    for (auto thread = threads.running.begin(); thread != threads.running.end(); ++thread) {
        if (thread->id == ownId) {
            threads.running.erase(thread);
            break;
        }
    }
    programThread = false;
}

std::vector<ProgramThread> ProgramThreads(void)
{
    Threads& threads = TheThreads();
    std::lock_guard<std::mutex> held(threads.lock);
    return threads.running;
}

void BeginProcessEnd(void)
{
    ending.store(true);
}

bool ProcessEnding(void)
{
    return ending.load(std::memory_order_relaxed);
}

void HoldIfEnding(void)
{
    if (!programThread || !ending.load())
        return;
    MarkHeld();
    for (;;)
        pause();
}
