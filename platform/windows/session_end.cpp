// The window system's part in the end of the process from outside: it sees which of the program's
// threads wait on their queues, ends the session for the windows of those, and names the window that
// the person saw last.
#include "layer/windows/session_end.h"

#include <utility>
#include <vector>

#include "layer/core/process_end.h"
#include "window_system.h"

namespace {

typedef std::vector<std::pair<DWORD, uint32_t>> ThreadLook;

// Each program thread held, or asleep with its count of wake-ups as it was when it fell asleep;
// false as soon as one of them runs.
bool LookAtThreads(ThreadLook* look)
{
    look->clear();
    std::vector<ProgramThread> threads = ProgramThreads();
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    for (const ProgramThread& thread : threads) {
        if (thread.held) {
            look->push_back({thread.id, 0});
            continue;
        }
        auto found = system.queues.find(thread.id);
        if (found == system.queues.end())
            return false;
        ThreadQueue* queue = found->second;
        if (!queue->asleep.load(std::memory_order_seq_cst))
            return false;
        uint32_t signals = queue->signals.load(std::memory_order_seq_cst);
        if (signals != queue->sleepSeen.load(std::memory_order_relaxed))
            return false;
        look->push_back({thread.id, signals});
    }
    return true;
}

bool HeldThread(const std::vector<ProgramThread>& threads, DWORD id)
{
    for (const ProgramThread& thread : threads) {
        if (thread.id == id && thread.held)
            return true;
    }
    return false;
}

}  // namespace

bool ProgramThreadsWait(void)
{
    ThreadLook first;
    ThreadLook second;
    return LookAtThreads(&first) && LookAtThreads(&second) && first == second;
}

void EndSessionOfWindows(LPARAM reason)
{
    std::vector<ProgramThread> threads = ProgramThreads();
    std::vector<HWND> windows;
    {
        WindowSystem& system = TheWindowSystem();
        std::lock_guard<std::mutex> held(system.lock);
        for (HWND handle : system.topLevel) {
            Window* window = FindWindowLocked(handle);
            if (window != nullptr && window->initialized == 1 && !HeldThread(threads, window->queue->threadId))
                windows.push_back(handle);
        }
    }
    for (HWND window : windows)
        SendMessageA(window, WM_ENDSESSION, TRUE, reason);
}

std::string TopWindowText(void)
{
    std::vector<HWND> windows = LayerTopLevelWindows();
    if (windows.empty())
        return std::string();
    return LayerWindowText(windows.front());
}
