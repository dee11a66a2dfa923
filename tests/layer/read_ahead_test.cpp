// Small reads on a file held with share mode 0 are served from bytes read ahead: every read, small or
// large, before and across the end of those bytes and of the file, answers the file's own bytes at
// its position, with the count it would have without the read-ahead.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

class ReadAheadFiles : public ::testing::Test {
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

void WriteWhole(const std::string& path, const std::vector<uint8_t>& content)
{
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD written = 0;
    ASSERT_EQ(TRUE, WriteFile(writer, content.data(), (DWORD)content.size(), &written, nullptr));
    ASSERT_EQ(content.size(), written);
    CloseHandle(writer);
}

TEST_F(ReadAheadFiles, ReadsOfEverySizeAnswerTheBytesAtTheirPosition)
{
    struct Case {
        size_t fileSize;
        std::vector<DWORD> reads;
    };
    const Case cases[] = {
        {18, {1, 4, 4, 8, 1, 1}},             // a one-byte part: header field by field, data, end
        {17, {1, 4, 4, 8, 1}},                // a header and nothing more
        {300, {1, 4, 4, 8, 250, 40, 10}},     // a read across the end of the bytes read ahead
        {300, {17, 255, 1, 1, 100}},          // used up exactly, then refilled
        {1000, {256, 1, 500, 4, 400}},        // a large read first needs no read-ahead
        {1000, {3, 2000}},                    // a large read takes the rest of the file
        {600, {0, 10, 0, 255, 256, 200, 1}},  // empty reads change nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "file of " << c.fileSize << " bytes");
        std::string path = JoinPath(folder.path, "part");
        std::vector<uint8_t> content = PatternBytes(c.fileSize);
        WriteWhole(path, content);

        for (DWORD share : {DWORD(0), DWORD(FILE_SHARE_READ)}) {
            HANDLE reader = CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, reader);
            size_t position = 0;
            for (DWORD want : c.reads) {
                std::vector<uint8_t> back(want + 1, 0xEE);
                DWORD count = 12345;
                EXPECT_EQ(TRUE, ReadFile(reader, back.data(), want, &count, nullptr));
                size_t expected = want < c.fileSize - position ? want : c.fileSize - position;
                ASSERT_EQ(expected, count) << "read of " << want << " at " << position;
                EXPECT_EQ(0, memcmp(content.data() + position, back.data(), expected));
                EXPECT_EQ(0xEE, back[expected]);
                position += expected;
            }
            EXPECT_EQ(TRUE, CloseHandle(reader));
        }
    }
}

TEST_F(ReadAheadFiles, AHandleThatSharesWritingReadsWhatAnotherHandleWrote)
{
    // A handle that shares writing reads no bytes ahead: what another handle wrote since is read.
    std::string path = JoinPath(folder.path, "growing");
    std::vector<uint8_t> content = PatternBytes(40);
    WriteWhole(path, std::vector<uint8_t>(content.begin(), content.begin() + 10));
    HANDLE reader =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    uint8_t back[40];
    DWORD count = 0;
    EXPECT_EQ(TRUE, ReadFile(reader, back, 4, &count, nullptr));
    EXPECT_EQ(4u, count);
    HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD written = 0;
    std::vector<uint8_t> other(content);
    for (uint8_t& byte : other)
        byte = (uint8_t)~byte;
    ASSERT_EQ(TRUE, WriteFile(writer, other.data(), 40, &written, nullptr));
    CloseHandle(writer);
    EXPECT_EQ(TRUE, ReadFile(reader, back, 20, &count, nullptr));
    EXPECT_EQ(20u, count);
    EXPECT_EQ(0, memcmp(other.data() + 4, back, 20));
    CloseHandle(reader);
}

}  // namespace
