// The user's input: keys and clicks go to the thread that owns their window and are handled there,
// by that thread's modal or message loop. The presenter hands input over without waiting; tests wait
// until it has been handled.
#include "window_system.h"

namespace {

bool AcceptsInputLocked(const Window* top)
{
    return top->initialized == 1 && top->ended == 0 && top->enabled == 1 &&
           (top->style & WS_VISIBLE) != 0;
}

void DeliverInput(InputEvent event, bool wait)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    Window* target = FindWindowLocked(event.target);
    if (target == nullptr)
        return;
    ThreadQueue* queue = target->queue;
    if (!wait) {
        queue->input.push_back(event);
        WakeLocked(queue);
        return;
    }
    ThreadQueue* own = OwnQueueLocked();
    if (queue == own) {
        held.unlock();
        HandleInput(event);
        return;
    }
    Completion completion = {false, own};
    event.completion = &completion;
    queue->input.push_back(event);
    WakeLocked(queue);
    WaitAnsweringSent(held, own, &completion.done);
}

InputEvent MakeInput(InputKind kind, HWND target)
{
    InputEvent event = {};
    event.kind = kind;
    event.target = target;
    return event;
}

}  // namespace

void HandleInput(const InputEvent& event)
{
    std::unique_lock<std::mutex> held(TheWindowSystem().lock);
    Window* target = FindWindowLocked(event.target);
    Window* top = TopLevelOfLocked(target);
    // A window under a modal one, or one that is ending, takes no input.
    if (target != nullptr && AcceptsInputLocked(top)) {
        HWND topHandle = top->handle;
        HWND targetHandle = target->handle;
        switch (event.kind) {
        case INPUT_KEY:
            if (target != top && CanTakeFocus(target))
                SetFocusLocked(target->queue, targetHandle);
            held.unlock();
            HandleDialogKey(topHandle, event.key, event.ch);
            held.lock();
            break;
        case INPUT_CLICK:
            if (target == top || !CanTakeFocus(target))
                break;
            SetFocusLocked(target->queue, targetHandle);
            if (IsPushButton(target)) {
                held.unlock();
                SendMessageA(targetHandle, BM_CLICK, 0, 0);
                held.lock();
            }
            break;
        case INPUT_CLICK_SPIN:
            if (target->kind == KIND_UPDOWN)
                StepUpDownLocked(target, event.up);
            break;
        }
    }
    CompleteLocked(event.completion);
}

void LayerInputKey(LayerKeyCode key, char ch)
{
    HWND active = nullptr;
    {
        WindowSystem& system = TheWindowSystem();
        std::lock_guard<std::mutex> held(system.lock);
        for (auto handle = system.topLevel.rbegin(); handle != system.topLevel.rend(); ++handle) {
            if (AcceptsInputLocked(FindWindowLocked(*handle))) {
                active = *handle;
                break;
            }
        }
    }
    if (active == nullptr)
        return;
    InputEvent event = MakeInput(INPUT_KEY, active);
    event.key = key;
    event.ch = ch;
    DeliverInput(event, false);
}

void LayerInputClick(HWND control)
{
    DeliverInput(MakeInput(INPUT_CLICK, control), false);
}

void LayerInputClickSpin(HWND updown, bool up)
{
    InputEvent event = MakeInput(INPUT_CLICK_SPIN, updown);
    event.up = up;
    DeliverInput(event, false);
}

void LayerPressKey(HWND window, LayerKeyCode key, char ch)
{
    InputEvent event = MakeInput(INPUT_KEY, window);
    event.key = key;
    event.ch = ch;
    DeliverInput(event, true);
}

void LayerClick(HWND control)
{
    DeliverInput(MakeInput(INPUT_CLICK, control), true);
}

void LayerClickSpin(HWND updown, bool up)
{
    InputEvent event = MakeInput(INPUT_CLICK_SPIN, updown);
    event.up = up;
    DeliverInput(event, true);
}
