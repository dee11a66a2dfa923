// Helpers of the window system's tests: templates made in the test, a thread that acts as the user
// while the test's main thread runs a modal dialog, and a watchdog that ends a hung test quickly.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "layer/presenter_link.h"

// Control styles as the resource compiler gives them for the programs' dialogs.
const DWORD CHILD = WS_CHILD | WS_VISIBLE;
const DWORD FIELD = CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER;
const DWORD SPINNER = CHILD | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS |
                      UDS_NOTHOUSANDS;
const DWORD PUSH = CHILD | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD DEFAULT_PUSH = CHILD | WS_TABSTOP | BS_DEFPUSHBUTTON;
const DWORD DIALOG_STYLE = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER |
                           DS_SETFONT | DS_3DLOOK;

// A template that lives as long as the test process, registered with the layer. The set comes
// first, so that the layer's pointer to it keeps the whole record reachable.
struct RegisteredDialog {
    LayerResourceSet set;
    LayerDialogTemplate dialog;
    std::vector<LayerDialogItem> items;
};

inline const LayerDialogTemplate* RegisterDialog(int id, const char* caption, DWORD style, int cx,
                                                 int cy, std::vector<LayerDialogItem> items)
{
    auto* kept = new RegisteredDialog();
    kept->items = std::move(items);
    kept->dialog = {id, caption, style, 0, 0, 0, cx, cy, "MS Sans Serif", 8, kept->items.data(),
                    (int)kept->items.size()};
    kept->set = {&kept->dialog, 1, nullptr, 0};
    LayerRegisterResources(&kept->set);
    return &kept->dialog;
}

// The part size dialog's layout: four read-only number fields, each with an up-down control made
// right after it; the gigabytes spinner does not wrap.
inline const LayerDialogTemplate* RegisterPartSizeDialog(int id, const char* caption)
{
    const DWORD label = CHILD | SS_LEFTNOWORDWRAP | SS_CENTERIMAGE;
    return RegisterDialog(id, caption, DIALOG_STYLE, 164, 125,
                          {{"EDIT", "", FIELD, 0, 12, 22, 70, 14, 1000},
                           {UPDOWN_CLASSA, "", SPINNER | UDS_WRAP, 0, 7, 104, 11, 14, 1004},
                           {"STATIC", "Bytes", label, 0, 87, 22, 65, 14, -1},
                           {"EDIT", "", FIELD, 0, 12, 41, 70, 14, 1001},
                           {UPDOWN_CLASSA, "", SPINNER | UDS_WRAP, 0, 18, 104, 11, 14, 1005},
                           {"STATIC", "Kilobytes", label, 0, 87, 41, 65, 14, -1},
                           {"EDIT", "", FIELD, 0, 12, 61, 70, 14, 1002},
                           {UPDOWN_CLASSA, "", SPINNER | UDS_WRAP, 0, 30, 104, 11, 14, 1006},
                           {"STATIC", "Megabytes", label, 0, 87, 61, 65, 14, -1},
                           {"EDIT", "", FIELD, 0, 12, 80, 70, 14, 1003},
                           {UPDOWN_CLASSA, "", SPINNER, 0, 41, 104, 11, 14, 1007},
                           {"STATIC", "Gigabytes", label, 0, 87, 80, 65, 14, -1},
                           {"BUTTON", "OK", DEFAULT_PUSH, 0, 52, 104, 50, 14, IDOK},
                           {"BUTTON", "Abbrechen", PUSH, 0, 107, 104, 50, 14, IDCANCEL},
                           {"BUTTON", "Größe der Teildateien", CHILD | BS_GROUPBOX, 0, 7, 7, 150,
                            92, -1}});
}

// The configuration dialog's layout: one field of 1 .. 2048 with its up-down control, and three
// buttons.
inline const LayerDialogTemplate* RegisterConfigDialog(int id, const char* caption)
{
    const DWORD label = CHILD | WS_GROUP | SS_LEFT | SS_CENTERIMAGE;
    return RegisterDialog(id, caption, DIALOG_STYLE, 214, 68,
                          {{"STATIC", "Max. Übertragungsspeicher", label, 0, 12, 22, 90, 14, -1},
                           {"EDIT", "", FIELD, 0, 107, 22, 70, 14, 1001},
                           {UPDOWN_CLASSA, "Spin1", SPINNER, 0, 7, 45, 14, 14, 1002},
                           {"STATIC", "MB", label, 0, 182, 22, 20, 14, -1},
                           {"BUTTON", "Aufteilungseinstellungen", CHILD | BS_GROUPBOX, 0, 7, 7, 200,
                            36, -1},
                           {"BUTTON", "OK", DEFAULT_PUSH, 0, 47, 46, 50, 14, IDOK},
                           {"BUTTON", "Abbrechen", PUSH, 0, 102, 46, 50, 14, IDCANCEL},
                           {"BUTTON", "Deinstallieren", PUSH, 0, 157, 46, 50, 14, 1000}});
}

// The progress window's layout: a bar and a status line, no tab stops, no caption.
inline const LayerDialogTemplate* RegisterProgressDialog(int id)
{
    return RegisterDialog(
        id, "", WS_POPUP | WS_VISIBLE | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK, 214, 49,
        {{PROGRESS_CLASSA, "", CHILD | PBS_SMOOTH, 0, 7, 7, 200, 15, 1005},
         {"STATIC", "", CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 7, 27, 200, 14, 1006}});
}

// Ends the process when a test hangs (a deadlock would otherwise wait for ctest's time-out).
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : thread_([this, seconds] {
              std::unique_lock<std::mutex> held(lock_);
              if (!changed_.wait_for(held, std::chrono::seconds(seconds), [this] { return done_; })) {
                  fprintf(stderr, "watchdog: the test hung for %d s\n", seconds);
                  fflush(stderr);
                  std::_Exit(3);
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> held(lock_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool done_ = false;
    std::thread thread_;
};

// Posted to a test's dialog to end it with the result in wParam; every test procedure obeys it.
const UINT WM_TEST_END = WM_APP + 50;
// What a user function leaves open is ended with this result.
const INT_PTR LEFT_OPEN = -99;

// Runs a modal dialog on the calling thread while user acts on another thread; answers the dialog's
// result. The user thread gets the dialog once WM_INITDIALOG has run.
inline INT_PTR RunDialogWithUser(int id, DLGPROC proc, LPARAM param, const char* caption,
                                 const std::function<void(HWND dialog)>& user)
{
    Watchdog watchdog(60);
    std::thread acting([&] {
        HWND dialog = LayerWaitForWindow(WC_DIALOG, caption, 10000);
        ASSERT_NE(dialog, nullptr) << "dialog \"" << caption << "\" did not appear";
        user(dialog);
        PostMessageA(dialog, WM_TEST_END, (WPARAM)LEFT_OPEN, 0);
    });
    INT_PTR result = DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCE(id), nullptr, proc, param);
    acting.join();
    return result;
}
