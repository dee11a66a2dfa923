// What the presenter reads: a generation that moves on every visible change, a wait for the next
// change, and a snapshot of the visible top-level windows. A change costs an atomic increment, and a
// wake-up only while the presenter waits.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "window_system.h"

namespace {

std::atomic<uint64_t> generation{1};
std::atomic<int> viewWaiters{0};

struct ViewSignal {
    std::mutex lock;
    std::condition_variable changed;
};

ViewSignal& TheViewSignal(void)
{
    static ViewSignal* signal = new ViewSignal();
    return *signal;
}

bool IsShownLocked(const Window* window)
{
    return window->initialized == 1 && window->ended == 0 && (window->style & WS_VISIBLE) != 0;
}

}  // namespace

void NoteViewChange(void)
{
    generation.fetch_add(1);
    if (viewWaiters.load() > 0) {
        ViewSignal& signal = TheViewSignal();
        std::lock_guard<std::mutex> held(signal.lock);
        signal.changed.notify_all();
    }
}

uint64_t LayerViewGeneration(void)
{
    return generation.load();
}

bool LayerWaitForViewChange(uint64_t seen, int timeoutMs)
{
    ViewSignal& signal = TheViewSignal();
    std::unique_lock<std::mutex> held(signal.lock);
    // Counted before looking, so that a change made meanwhile either is seen or wakes this wait.
    viewWaiters.fetch_add(1);
    bool changed = signal.changed.wait_for(held, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                           [seen] { return generation.load() != seen; });
    viewWaiters.fetch_sub(1);
    return changed;
}

std::vector<LayerWindowView> LayerSnapshotViews(void)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    std::vector<LayerWindowView> views;
    for (HWND handle : system.topLevel) {
        Window* window = FindWindowLocked(handle);
        if (!IsShownLocked(window))
            continue;
        LayerWindowView view;
        view.window = handle;
        view.className = window->className;
        view.text = window->text;
        view.style = window->style;
        view.x = window->x;
        view.y = window->y;
        view.cx = window->cx;
        view.cy = window->cy;
        view.messageBoxType = window->messageBoxType;
        view.enabled = window->enabled == 1;
        Window* defaultButton = DefaultButtonLocked(window);
        for (HWND child : window->children) {
            Window* control = FindWindowLocked(child);
            if ((control->style & WS_VISIBLE) == 0)
                continue;
            LayerControlView controlView;
            controlView.window = child;
            controlView.className = control->className;
            controlView.text = control->text;
            controlView.style = control->style;
            controlView.id = control->id;
            controlView.x = control->x;
            controlView.y = control->y;
            controlView.cx = control->cx;
            controlView.cy = control->cy;
            controlView.focused = window->focusChild == child;
            controlView.enabled = control->enabled == 1;
            controlView.isDefault = defaultButton != nullptr && defaultButton->handle == child;
            controlView.rangeLow = control->rangeLow;
            controlView.rangeHigh = control->rangeHigh;
            controlView.position = control->position;
            view.controls.push_back(controlView);
        }
        views.push_back(view);
    }
    return views;
}

void LayerSetScreenSize(int cxDialogUnits, int cyDialogUnits)
{
    WindowSystem& system = TheWindowSystem();
    std::lock_guard<std::mutex> held(system.lock);
    system.screenCx = cxDialogUnits;
    system.screenCy = cyDialogUnits;
    for (HWND handle : system.topLevel) {
        Window* window = FindWindowLocked(handle);
        if (window->centred == 1)
            CentreOnScreenLocked(window);
    }
    NoteViewChange();
}
