// The part header check against files of every kind of fault, on the real file service.
#include <gtest/gtest.h>

#include "part_header_check.h"
#include "test_support.h"

namespace {

// Writes one part file for each table row, opens it and compares both the verdict of
// CheckPartHeader and what it hands back. A row holds the header's fields as stored and, apart
// from them, the real length on disk, so the two can disagree. An accepted row must deliver
// length, index and source size and leave the handle just behind the header; a refused one must
// leave the caller's variables untouched. Each row is judged twice, on a freshly opened handle,
// because an accepted check moves the file position.
struct HeaderCase {
    const char* what;
    uint8_t marker;
    uint32_t fileSizeField;
    uint32_t index;
    uint64_t sourceSize;
    uint64_t actualSize;  // the file's size on disk; beyond the header it holds data (sparse when large)
    // The kind the caller asks for: 1 means a start part, any other value a further part, as the
    // row with 2 shows.
    uint8_t isStartPart;
    uint8_t accepted;
};

// The largest part size accepted; one byte more is refused although it still fits the 32-bit
// field.
const uint64_t TWO_GIB = 0x80000000ull;
const uint64_t FOUR_GIB = 0x100000000ull;

const HeaderCase headerCases[] = {
    {"header alone, 17 bytes", 0xD7, 17, 1, 100, 17, 0, 0},
    {"smallest part, 18 bytes", 0xD7, 18, 1, 19, 18, 0, 1},
    {"smallest start part", 0x2C, 18, 0, 19, 18, 1, 1},
    {"2 GiB part", 0x2C, 0x80000000u, 0, TWO_GIB + 1, TWO_GIB, 1, 1},
    {"2 GiB and one byte", 0x2C, 0x80000001u, 0, TWO_GIB + 2, TWO_GIB + 1, 1, 0},
    {"stored size one too large", 0xD7, 118, 1, 950, 117, 0, 0},
    {"stored size one too small", 0xD7, 116, 1, 950, 117, 0, 0},
    {"index 99999", 0xD7, 117, 99999, 950, 117, 0, 1},
    {"index 100000", 0xD7, 117, 100000, 950, 117, 0, 0},
    {"start part offered as further part", 0x2C, 117, 0, 950, 117, 0, 0},
    {"further part offered as start part", 0xD7, 117, 0, 950, 117, 1, 0},
    {"start marker with index 3", 0x2C, 117, 3, 950, 117, 1, 0},
    {"further part with index 0", 0xD7, 117, 0, 950, 117, 0, 1},
    {"any flag but 1 asks for a further part", 0xD7, 117, 4, 950, 117, 2, 1},
    {"source size equal to the part's", 0xD7, 117, 1, 117, 117, 0, 0},
    {"source size one larger", 0xD7, 117, 1, 118, 117, 0, 1},
    {"source size beyond 32 bits", 0x2C, 117, 0, (5ull << 30) + 7, 117, 1, 1},
    {"unknown marker", 0x00, 117, 1, 950, 117, 0, 0},
    // 4 GiB + 117 bytes: the low half of the size (117) matches the stored size, but no part is that big.
    {"file of 4 GiB and more", 0x2C, 117, 0, 5ull << 30, FOUR_GIB + 117, 1, 0},
};

class PartHeaderCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    std::string WritePart(const HeaderCase& item)
    {
        std::string path = JoinPath(folder.path, "part");
        std::vector<uint8_t> bytes = PartHeaderBytes(item.marker, item.fileSizeField, item.index, item.sourceSize);
        std::vector<uint8_t> data = PatternBytes(64, 3);
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Header and pattern make 17 + 64 = 81 bytes. A shorter row is cut down: 17 leaves the
        // header alone, 18 a single data byte.
        if (item.actualSize < bytes.size())
            bytes.resize(item.actualSize);
        WriteWholeFile(path, bytes);
        // Longer files grow by setting their length, so the row beyond 4 GiB needs no data
        // written.
        if (item.actualSize > bytes.size())
            SetFileLength(path, item.actualSize);
        return path;
    }

    TempFolder folder;
};

}  // namespace

TEST_F(PartHeaderCheckTest, Table)
{
    for (const HeaderCase& item : headerCases) {
        std::string path = WritePart(item);

        HANDLE file = OpenForReading(path);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << item.what;
        // These three start values occur in no row, so a variable left alone can be told from one
        // that was set.
        uint32_t fileSize = 0xAAAAAAAAu;
        uint32_t index = 0xBBBBBBBBu;
        uint64_t sourceSize = 0xCCCCCCCCCCCCCCCCull;
        EXPECT_EQ(item.accepted, CheckPartHeader(file, item.isStartPart, &fileSize, &index, &sourceSize)) << item.what;
        if (item.accepted == 1) {
            EXPECT_EQ(item.actualSize, fileSize) << item.what;
            EXPECT_EQ(item.index, index) << item.what;
            EXPECT_EQ(item.sourceSize, sourceSize) << item.what;
            // The position is the first data byte.
            uint8_t next = 0;
            EXPECT_TRUE(ReadOneByte(file, &next)) << item.what;
            EXPECT_EQ(PatternBytes(1, 3)[0], next) << item.what;
        } else {
            EXPECT_EQ(0xAAAAAAAAu, fileSize) << item.what;
            EXPECT_EQ(0xBBBBBBBBu, index) << item.what;
            EXPECT_EQ(0xCCCCCCCCCCCCCCCCull, sourceSize) << item.what;
        }
        CloseHandle(file);

        // Asking for nothing gives the same verdict.
        file = OpenForReading(path);
        EXPECT_EQ(item.accepted, CheckPartHeader(file, item.isStartPart, NULL, NULL, NULL)) << item.what;
        CloseHandle(file);
    }
}

TEST_F(PartHeaderCheckTest, UnmeasurableFileIsRefused)
{
    uint32_t fileSize = 5;
    // The size can be asked for alone, and keeps its 5 when the check fails.
    EXPECT_EQ(0, CheckPartHeader(INVALID_HANDLE_VALUE, 1, &fileSize, NULL, NULL));
    EXPECT_EQ(5u, fileSize);
}
