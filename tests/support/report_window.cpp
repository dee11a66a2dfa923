#include "report_window.h"

#include <gtest/gtest.h>

#include "dialog_user.h"
#include "file_transfer.h"

// The id argument of CreateWindowExA: a menu handle on Windows, a window handle in the layer.
#ifdef _WIN32
#define CONTROL_ID(id) ((HMENU)(INT_PTR)(id))
#else
#define CONTROL_ID(id) ((HWND)(INT_PTR)(id))
#endif

void MakeReportWindow(ReportWindow* report)
{
    PrepareDialogs();
    report->window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 400, 120, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, report->window);
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_CHILD | WS_VISIBLE, 10, 10, 380, 20, report->window,
                               CONTROL_ID(IDC_PROGRESS_BAR), NULL, NULL);
    ASSERT_NE(nullptr, bar);
    HWND status = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_CENTER, 10, 40, 380, 20, report->window,
                                  CONTROL_ID(IDC_PROGRESS_TEXT), NULL, NULL);
    ASSERT_NE(nullptr, status);
    SendDlgItemMessageA(report->window, IDC_PROGRESS_BAR, PBM_SETRANGE, 0, MAKELPARAM(0, PROGRESS_RANGE));
}

void DestroyReportWindow(ReportWindow* report)
{
    if (report->window != NULL)
        DestroyWindow(report->window);
    report->window = NULL;
}

int ReadBarPosition(const ReportWindow* report)
{
    return (int)SendDlgItemMessageA(report->window, IDC_PROGRESS_BAR, PBM_GETPOS, 0, 0);
}

int ReadBarRangeHigh(const ReportWindow* report)
{
    return (int)SendDlgItemMessageA(report->window, IDC_PROGRESS_BAR, PBM_GETRANGE, FALSE, 0);
}

std::string ReadStatusText(const ReportWindow* report)
{
    char text[256] = "";
    GetDlgItemTextA(report->window, IDC_PROGRESS_TEXT, text, sizeof(text));
    return text;
}

std::string ReadTitleText(const ReportWindow* report)
{
    char text[256] = "";
    GetWindowTextA(report->window, text, sizeof(text));
    return text;
}

DWORD RunWorkerBehind(const ReportWindow* report, LPTHREAD_START_ROUTINE worker, void* job)
{
    HANDLE thread = CreateThread(NULL, 0, worker, job, 0, NULL);
    EXPECT_NE(nullptr, thread);
    if (thread == NULL)
        return 0xFFFFFFFFu;

    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (message.hwnd == report->window && message.message == WM_WORKER_DONE)
            break;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }

    WaitForSingleObject(thread, INFINITE);
    DWORD exitCode = 0xFFFFFFFFu;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    return exitCode;
}
