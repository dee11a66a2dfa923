// A plain top-level window with the progress window's two controls (bar 1005, status text 1006), for
// tests of the workers' reports without a dialog template; and running a worker behind it.
#pragma once

#include <string>

#include "win_api.h"

struct ReportWindow {
    HWND window;
};

void MakeReportWindow(ReportWindow* report);
void DestroyReportWindow(ReportWindow* report);

int ReadBarPosition(const ReportWindow* report);
int ReadBarRangeHigh(const ReportWindow* report);
std::string ReadStatusText(const ReportWindow* report);
std::string ReadTitleText(const ReportWindow* report);

// Starts worker(job) on a thread of its own, handles the window's messages on this thread until the
// worker posts WM_WORKER_DONE, then waits for the thread to end. Returns its exit code.
DWORD RunWorkerBehind(const ReportWindow* report, LPTHREAD_START_ROUTINE worker, void* job);
