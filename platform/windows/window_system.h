// Inside the window system: the table of windows, the message queue of each thread, and the routines
// that the window, message, dialog and automation files share. Everything here is guarded by the one
// lock of the window system; routines named ...Locked expect it to be held.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "layer/presenter_link.h"

enum WindowKind : uint8_t {
    KIND_DIALOG,
    KIND_STATIC,
    KIND_EDIT,
    KIND_BUTTON,
    KIND_UPDOWN,
    KIND_PROGRESS,
};

struct ThreadQueue;

// Someone waits for this to be done: a sender for its answer, a test for its key to be handled.
struct Completion {
    bool done;
    ThreadQueue* waiter;
};

// A message sent from another thread; lives on the sender's stack until it is answered.
struct SentMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
    Completion completion;
};

enum InputKind : uint8_t { INPUT_KEY, INPUT_CLICK, INPUT_CLICK_SPIN };

// The user's input, handled by the thread that owns its target.
struct InputEvent {
    InputKind kind;
    LayerKeyCode key;
    char ch;
    bool up;                 // INPUT_CLICK_SPIN: the upper arrow
    HWND target;             // the window for a key, the control for a click
    Completion* completion;  // null when nobody waits
};

struct ThreadQueue {
    DWORD threadId;
    std::condition_variable wake;      // waited on by this thread only
    std::atomic<uint32_t> signals{0};  // counts every wake-up, so a short spin can see one coming
    std::deque<SentMessage*> sent;
    std::deque<InputEvent> input;
    std::deque<MSG> posted;
    HWND focus;
};

struct Window {
    HWND handle;
    WindowKind kind;
    std::string className;
    std::string text;
    DWORD style;
    DWORD exStyle;
    int id;
    HWND parent;  // children only
    HWND owner;   // top-level windows only
    ThreadQueue* queue;
    int x, y, cx, cy;  // dialog units; relative to the parent's client area, or the screen
    uint8_t enabled;
    uint8_t centred;      // DS_CENTER: placed in the middle of the screen, again on every resize
    uint8_t initialized;  // a dialog has run WM_INITDIALOG; other windows are ready at once
    uint8_t ended;        // EndDialog has been called
    std::vector<HWND> children;  // in creation order

    DLGPROC dialogProc;
    INT_PTR dialogResult;
    HWND focusChild;  // top-level windows: the control that has (or last had) the focus
    UINT messageBoxType;

    // Progress bars and up-down controls.
    int rangeLow, rangeHigh, position;  // up-down: rangeLow is the lower bound, rangeHigh the upper
    HWND buddy;
};

struct WindowSystem {
    std::mutex lock;
    std::unordered_map<uintptr_t, Window*> windows;
    std::vector<HWND> topLevel;  // bottom first
    std::unordered_map<DWORD, ThreadQueue*> queues;
    uintptr_t nextHandle;
    int screenCx, screenCy;
};

// The one instance; never destroyed, so threads that outlive main still find it.
WindowSystem& TheWindowSystem(void);

Window* FindWindowLocked(HWND window);
// The same for a handle a caller passed in: null sets ERROR_INVALID_WINDOW_HANDLE as the last error.
Window* FindWindowOrFailLocked(HWND window);
// The calling thread's queue, made on first use and removed when the thread ends.
ThreadQueue* OwnQueueLocked(void);
Window* TopLevelOfLocked(Window* window);
bool IsPushButton(const Window* window);
bool CanTakeFocus(const Window* window);
// The button that Enter presses: the focused push button, else the default push button (or null).
Window* DefaultButtonLocked(const Window* dialog);
void CentreOnScreenLocked(Window* window);

// Makes a window or control; null when the class is unknown or the parent is no window.
HWND CreateWindowLocked(const char* className, const char* text, DWORD style, DWORD exStyle, int x,
                        int y, int cx, int cy, HWND parentOrOwner, int id);
// Removes a window and its children from the table without sending anything.
void RemoveWindowTreeLocked(HWND window);
void SetFocusLocked(ThreadQueue* queue, HWND window);
void SetEnabledLocked(Window* window, bool enable);

// Runs the window's procedure on the calling thread (its owner): the dialog procedure first, then
// the built-in handling of its class.
LRESULT DeliverMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ProgressBarProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT UpDownProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// WM_SETTEXT, WM_GETTEXT and WM_GETTEXTLENGTH on the window's own text; false for other messages.
bool HandleTextMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Up-down controls: takes a buddy (moving beside it with UDS_ALIGNRIGHT) and steps by one arrow.
void AttachBuddyLocked(Window* updown, HWND buddy);
void StepUpDownLocked(Window* updown, bool up);

// Tells the queue's thread that something is there for it.
void WakeLocked(ThreadQueue* queue);
// Waits until the queue's thread is woken (or spuriously); callers look again at what they wait for.
void WaitForWakeLocked(std::unique_lock<std::mutex>& held, ThreadQueue* queue);
// Answers the first message that another thread sent to this one; the lock is let go meanwhile.
void AnswerOneSentMessage(std::unique_lock<std::mutex>& held, ThreadQueue* queue);
// Waits until done, answering the messages sent to this thread meanwhile.
void WaitAnsweringSent(std::unique_lock<std::mutex>& held, ThreadQueue* queue, const bool* done);
void CompleteLocked(Completion* completion);
// Which posted messages a loop takes: those for the window or its children (any window when null),
// in the range of message numbers (any message when both are 0).
struct PostedFilter {
    HWND window;
    UINT filterMin, filterMax;
};
enum QueueStep : uint8_t { STEP_HANDLED, STEP_POSTED, STEP_EMPTY };
// One step of the order that every loop keeps: a message sent from another thread is answered first,
// then the user's input is handled (STEP_HANDLED; the lock is let go meanwhile), then the first
// matching posted message is copied out (STEP_POSTED), and taken from the queue when remove is set.
// Posted messages for windows destroyed since are dropped on the way.
QueueStep NextQueueStep(std::unique_lock<std::mutex>& held, ThreadQueue* queue,
                        const PostedFilter& filter, bool remove, MSG* message);
// Handles one input event on the calling thread (the target's owner); then completes it.
void HandleInput(const InputEvent& event);
// Acts on a key in a dialog as the dialog manager does (Tab, arrows, Enter, Space, Esc, close).
void HandleDialogKey(HWND dialog, LayerKeyCode key, char ch);

// Builds a dialog from its template and runs it modally on the calling thread; -1 when it cannot be
// made. messageBoxType is stored in the window (0 for dialogs).
INT_PTR RunDialog(const LayerDialogTemplate* dialogTemplate, HWND owner, DLGPROC dialogProc,
                  LPARAM initParam, UINT messageBoxType);

// Something a person could see has changed.
void NoteViewChange(void);

// True when dialogs can be shown: a presenter draws them, or a test drives them.
bool LayerAutomationOrPresenter(void);

