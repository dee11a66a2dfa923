// The split program's progress window, dialog 103, with the real split worker behind it.
#include <filesystem>

#include <gtest/gtest.h>

#include "dialog_user.h"
#include "progress_dialog.h"
#include "progress_resource.h"
#include "progress_test_resource.h"
#include "split_job.h"
#include "test_support.h"

namespace {

// Runs the dialog procedure modally on a small split job and checks both the dialog's result and
// the files left on disk. SetUp fills the job that Show passes to the dialog; afterwards the tests
// read the outcome from that same job and look for parts by PartName.
class SplitProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareDialogs();
        MakeTempFolder(&folder);
        sourcePath = JoinPath(folder.path, "source.bin");
        sourceBytes = PatternBytes(950);
        WriteWholeFile(sourcePath, sourceBytes);
        source = OpenForReading(sourcePath);
        ASSERT_NE(INVALID_HANDLE_VALUE, source);
        job = {};
        job.source = source;
        // Borrowed pointer: sourcePath must not change while the job is in use.
        job.sourcePath = sourcePath.c_str();
        job.sourceSize = 950;
        // 17 header bytes leave 100 for data, so 950 bytes make nine parts of 117 and a last one
        // of 50 + 17 = 67.
        job.partSize = 117;
        job.buffer = buffer;
        job.bufferSize = sizeof(buffer);
        job.window = NULL;
        job.succeeded = 0;
    }
    void TearDown() override
    {
        // Closed first, since an open file can keep its folder from being removed.
        CloseHandle(source);
        RemoveTempFolder(&folder);
    }

    INT_PTR Show(int dialog)
    {
        // Returns only once the dialog has ended, so job can be read without waiting.
        return DialogBoxParamA(TestInstance(), MAKEINTRESOURCEA(dialog), NULL, ProgressDialogProc, (LPARAM)&job);
    }

    std::string PartName(int index) const
    {
        char suffix[16];
        snprintf(suffix, sizeof(suffix), ".pz%05d", index);
        return sourcePath + suffix;
    }

    TempFolder folder;
    std::string sourcePath;
    std::vector<uint8_t> sourceBytes;
    uint8_t buffer[40];
    HANDLE source = NULL;
    SplitJob job = {};
};

}  // namespace

TEST_F(SplitProgressDialogTest, EndsWithZeroAfterASuccessfulSplit)
{
    EXPECT_EQ(0, Show(IDD_PROGRESS));
    EXPECT_EQ(1, job.succeeded);
    EXPECT_NE(nullptr, job.window);
    EXPECT_FALSE(IsWindow(job.window));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(i < 9 ? 117u : 67u, ReadWholeFile(PartName(i)).size()) << i;
}

TEST_F(SplitProgressDialogTest, EndsWithMinusOneAfterAFailedSplit)
{
    WriteWholeFile(PartName(2), {1, 2, 3});
    // The open handle makes part 2 impossible to replace, so the run stops there.
    HANDLE held = OpenForReading(PartName(2));
    EXPECT_EQ(-1, Show(IDD_PROGRESS));
    CloseHandle(held);
    EXPECT_EQ(0, job.succeeded);
    EXPECT_TRUE(FileExists(PartName(1)));
    EXPECT_FALSE(FileExists(PartName(3)));
}

TEST_F(SplitProgressDialogTest, WithoutAProgressBarNoWorkerRuns)
{
    // DialogBoxParamA also returns -1 when it cannot create a dialog; the window stored in job
    // rules that out.
    EXPECT_EQ(-1, Show(IDD_PROGRESS_WITHOUT_BAR));
    EXPECT_NE(nullptr, job.window) << "the window is handed to the job before anything else";
    EXPECT_EQ(0, job.succeeded);
    EXPECT_FALSE(FileExists(PartName(0)));
}
