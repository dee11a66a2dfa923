// Measuring open files in 64 bits, also where the low half is all ones.
#include <gtest/gtest.h>

#include "file_transfer.h"
#include "test_support.h"

class FileSize64 : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }
    TempFolder folder;
};

TEST_F(FileSize64, MeasuresSmallAndSparseFiles)
{
    const uint64_t sizes[] = {0, 1, 950, 0xFFFFFFFFull, 0x100000000ull, (5ull << 30) + 3};
    for (uint64_t size : sizes) {
        std::string path = JoinPath(folder.path, "sized");
        SetFileLength(path, size);
        HANDLE file = OpenForReading(path);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        uint64_t measured = 12345;
        EXPECT_EQ(1, GetFileSize64(file, &measured)) << size;
        EXPECT_EQ(size, measured);
        CloseHandle(file);
    }
}

TEST_F(FileSize64, FailureLeavesTheSizeAlone)
{
    // A handle that names no open file: the size service fails and says so through the last error.
    uint64_t measured = 777;
    EXPECT_EQ(0, GetFileSize64(INVALID_HANDLE_VALUE, &measured));
    EXPECT_EQ(777u, measured);
}
