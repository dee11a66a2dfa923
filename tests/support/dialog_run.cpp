#include "dialog_run.h"

#include <chrono>

#include <gtest/gtest.h>

#include "dialog_user.h"

void StartDialog(DialogRun* run, int templateId, DLGPROC procedure, LPARAM parameter)
{
    run->done = false;
    run->window = NULL;
    run->thread = std::thread([run, templateId, procedure, parameter] {
        run->result = DialogBoxParamA(TestInstance(), MAKEINTRESOURCEA(templateId), NULL, procedure, parameter);
        run->done = true;
    });
}

HWND WaitForDialog(DialogRun* run, const char* caption, DWORD timeoutMs)
{
    run->window = WaitForOwnWindow(DIALOG_CLASS, caption, timeoutMs);
    return run->window;
}

INT_PTR WaitForDialogResult(DialogRun* run, DWORD timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!run->done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!run->done) {
        ADD_FAILURE() << "the dialog is still open";
        FinishDialog(run);
        return -2;
    }
    run->thread.join();
    return run->result;
}

void FinishDialog(DialogRun* run)
{
    if (!run->thread.joinable())
        return;
    for (int i = 0; i < 100 && !run->done; ++i) {
        HWND box = FindMessageBox(nullptr);
        HWND dialog = run->window != NULL ? run->window : FindOwnWindow(DIALOG_CLASS, nullptr);
        if (box != NULL)
            PressOk(box);
        else if (dialog != NULL)
            HandOverKey(dialog, DIALOG_KEY_ESCAPE);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run->thread.join();
}
