// Where a send goes. Looking a window up takes the lock of the window system, which the window's own
// thread takes too while it handles the message before; so each sending thread remembers the last few
// targets it found, for as long as no window is made or removed (the table's shape stays the same).
// A worker that reports to its progress window finds its three targets once.
#include "window_system.h"

namespace {

struct Remembered {
    HWND window;
    bool item;
    int id;
    uint64_t shape;
    SendTarget target;
};

const int REMEMBERED_COUNT = 8;

struct RememberedTargets {
    Remembered entries[REMEMBERED_COUNT];
    int next;  // the one to replace when none is out of date
};

thread_local RememberedTargets remembered;

bool Recall(HWND window, bool item, int id, uint64_t shape, SendTarget* target)
{
    for (const Remembered& entry : remembered.entries) {
        if (entry.shape == shape && entry.window == window && entry.item == item && (!item || entry.id == id)) {
            *target = entry.target;
            return true;
        }
    }
    return false;
}

void Remember(HWND window, bool item, int id, uint64_t shape, const SendTarget& target)
{
    Remembered* slot = nullptr;
    for (Remembered& entry : remembered.entries) {
        if (entry.shape != shape) {
            slot = &entry;
            break;
        }
    }
    if (slot == nullptr) {
        slot = &remembered.entries[remembered.next];
        remembered.next = (remembered.next + 1) % REMEMBERED_COUNT;
    }
    *slot = {window, item, id, shape, target};
}

}  // namespace

bool FindSendTarget(HWND window, bool item, int id, uint64_t shape, SendTarget* target)
{
    // Shape 0 is never current, so the empty entries are never recalled.
    if (Recall(window, item, id, shape, target))
        return true;
    std::lock_guard<std::mutex> held(TheWindowSystem().lock);
    Window* found = FindWindowOrFailLocked(window);
    if (found == nullptr)
        return false;
    if (item) {
        found = FindWindowLocked(ChildWithIdLocked(found, id));
        if (found == nullptr) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
    }
    *target = {found->handle, found->queue, OwnQueueLocked()};
    // Remembered with the shape read before looking: a window removed since then makes it out of
    // date at once.
    Remember(window, item, id, shape, *target);
    return true;
}
