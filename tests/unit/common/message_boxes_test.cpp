// The five message boxes: caption, text, owner and icon as the user sees them.
#include <gtest/gtest.h>

#include "file_transfer.h"
#include "message_box_answerer.h"
#include "message_boxes.h"
#include "report_window.h"
#include "test_support.h"

namespace {

struct BoxCall {
    void (*show)(HWND owner, const char* text);
    bool owned;
    const char* caption;
    UINT icon;
};

const BoxCall boxCalls[] = {
    {[](HWND, const char* text) { ShowError(text); }, false, "Fehler", MB_ICONERROR},
    {[](HWND, const char* text) { ShowWarning(text); }, false, "Warnung", MB_ICONWARNING},
    {[](HWND, const char* text) { ShowInfo(text); }, false, "Information", MB_ICONINFORMATION},
    {[](HWND owner, const char* text) { ShowErrorOwned(owner, text); }, true, "Fehler", MB_ICONERROR},
    {ShowWarningOwned, true, "Warnung", MB_ICONWARNING},
};

struct BoxJob {
    const BoxCall* call;
    HWND window;
};

// Shows the box on a thread of its own, as the assemble worker does, while this thread handles
// the window's messages.
DWORD WINAPI ShowBoxThread(LPVOID parameter)
{
    BoxJob* job = (BoxJob*)parameter;
    job->call->show(job->window, "Gr\xF6\xDF"
                                 "e der Teildateien: 117 Bytes");
    PostMessageA(job->window, WM_WORKER_DONE, 0, 0);
    return 0;
}

}  // namespace

TEST(MessageBoxes, CaptionTextOwnerAndIcon)
{
    ReportWindow report = {};
    MakeReportWindow(&report);
    for (const BoxCall& call : boxCalls) {
        BoxAnswerer answerer;
        StartBoxAnswerer(&answerer);
        BoxJob job = {&call, report.window};
        RunWorkerBehind(&report, ShowBoxThread, &job);
        std::vector<ShownBox> boxes = StopBoxAnswerer(&answerer);

        ASSERT_EQ(1u, boxes.size()) << call.caption;
        EXPECT_EQ(call.caption, boxes[0].caption);
        EXPECT_EQ("Gr\xF6\xDF"
                  "e der Teildateien: 117 Bytes",
                  boxes[0].text);
#ifdef _WIN32
        EXPECT_EQ(call.owned ? report.window : nullptr, boxes[0].owner) << call.caption;
#else
        // One OK button, the icon of its kind and nothing else.
        EXPECT_EQ(call.icon, boxes[0].type) << call.caption;
#endif
    }
    DestroyReportWindow(&report);
}
