// Progress reports read back from real controls: bar position, status line and window text.
#include <thread>

#include <gtest/gtest.h>

#include "file_transfer.h"
#include "report_window.h"
#include "test_support.h"

namespace {

const char* const STATUS = "%lu von %lu Teildateien geprüft (%u%%)";
const char* const TITLE = "Parcella - Überprüfung (%u%%)";

class ReportProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeReportWindow(&report);
    }
    void TearDown() override
    {
        DestroyReportWindow(&report);
    }
    ReportWindow report = {};
};

}  // namespace

TEST_F(ReportProgressTest, PositionsAndPercentagesTruncate)
{
    struct Case {
        uint32_t done, total;
        int position;
        const char* percentage;
    };
    const Case cases[] = {
        {0, 7, 0, "0"},        {2, 3, 6666, "66"},  // truncated, not rounded
        {57, 100, 5699, "57"},                      // the bar divides first, the texts multiply first
        {1, 100000, 0, "0"},   {99999, 100000, 9999, "99"}, {9, 10, 9000, "90"}, {4294967294u, 4294967295u, 9999, "99"},
    };
    for (const Case& item : cases) {
        ReportProgress(report.window, item.done, item.total, STATUS, TITLE);
        EXPECT_EQ(item.position, ReadBarPosition(&report)) << item.done << "/" << item.total;
        EXPECT_EQ(std::to_string(item.done) + " von " + std::to_string(item.total) +
                      " Teildateien gepr\xFC"
                      "ft (" +
                      item.percentage + "%)",
                  ReadStatusText(&report));
        EXPECT_EQ(std::string("Parcella - \xDC"
                              "berpr\xFC"
                              "fung (") +
                      item.percentage + "%)",
                  ReadTitleText(&report));
    }
}

TEST_F(ReportProgressTest, ReportFromAnotherThreadIsHandledOnTheWindowsThread)
{
    // The calls return only once the window's thread has handled them, so the values are there as
    // soon as the worker has returned; this thread handles them while it waits for messages.
    bool finished = false;
    std::thread worker([&] {
        ReportProgress(report.window, 3, 10, "%lu von %lu Teildateien erstellt (%u%%)", "Parcella - Aufteilung (%u%%)");
        finished = true;
        PostMessageA(report.window, WM_WORKER_DONE, 0, 0);
    });
    MSG message;
    while (GetMessageA(&message, NULL, 0, 0) > 0) {
        if (message.hwnd == report.window && message.message == WM_WORKER_DONE)
            break;
        DispatchMessageA(&message);
    }
    worker.join();
    EXPECT_TRUE(finished);
    EXPECT_EQ(3000, ReadBarPosition(&report));
    EXPECT_EQ("3 von 10 Teildateien erstellt (30%)", ReadStatusText(&report));
    EXPECT_EQ("Parcella - Aufteilung (30%)", ReadTitleText(&report));
}
