// Helpers of the window system's tests: the programs' own dialogs and templates made in the test, a
// thread that acts as the user while the test's main thread runs a modal dialog, and a watchdog that
// ends a hung test quickly.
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

#include "layer/presenter/presenter_link.h"
#include "parcella_layer.h"

// The programs' own dialogs, converted from their .rc files and registered by the build.
const int CONFIG_DIALOG = 101;
const char* const CONFIG_CAPTION = "Parcella Konfiguration";
const int PART_SIZE_DIALOG = 102;
const char* const PART_SIZE_CAPTION = "Parcella - Aufteilungseinstellungen";
const int PROGRESS_DIALOG = 103;

// Styles for the windows that tests make themselves.
const DWORD CHILD = WS_CHILD | WS_VISIBLE;
const DWORD FIELD = CHILD | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY | ES_NUMBER;
const DWORD DIALOG_STYLE = WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;

// A template that lives as long as the test process, registered with the layer. The set comes
// first, so that the layer's pointer to it keeps the whole record reachable.
struct RegisteredDialog {
    LayerResourceSet set;
    LayerDialogTemplate dialog;
    std::vector<LayerDialogItem> items;
};

inline const LayerDialogTemplate* RegisterDialog(int id, const char* caption, DWORD style, int cx, int cy,
                                                 std::vector<LayerDialogItem> items)
{
    auto* kept = new RegisteredDialog();
    kept->items = std::move(items);
    kept->dialog = {
        id, caption, style, 0, 0, 0, cx, cy, "MS Sans Serif", 8, kept->items.data(), (int)kept->items.size()};
    kept->set = {&kept->dialog, 1, nullptr, 0};
    LayerRegisterResources(&kept->set);
    return &kept->dialog;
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
