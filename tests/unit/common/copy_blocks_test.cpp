// Moving exact counts through the exchange buffer: chunking, positions, refusals and short reads.
#include <gtest/gtest.h>

#include "file_transfer.h"
#include "test_support.h"

namespace {

const uint32_t BUFFER = 8;

// Everything from the handle's position to the end.
std::vector<uint8_t> ReadRest(HANDLE file)
{
    std::vector<uint8_t> rest;
    uint8_t byte = 0;
    while (ReadOneByte(file, &byte))
        rest.push_back(byte);
    return rest;
}

struct Outcome {
    uint8_t result;
    std::vector<uint8_t> destination;  // what the destination file holds afterwards
    size_t sourcePosition;             // where the source handle stood afterwards
};

class CopyBlocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    // Copies count bytes from a source of sourceBytes bytes into an empty destination, which is
    // opened for writing, or for reading only so that every write fails.
    Outcome Copy(size_t sourceBytes, uint64_t count, bool writableDestination = true)
    {
        std::string sourcePath = JoinPath(folder.path, "source");
        std::string destinationPath = JoinPath(folder.path, "destination");
        source = PatternBytes(sourceBytes);
        WriteWholeFile(sourcePath, source);
        WriteWholeFile(destinationPath, {});
        HANDLE in = OpenForReading(sourcePath);
        HANDLE out = writableDestination ? CreateForWriting(destinationPath) : OpenForReading(destinationPath);
        EXPECT_NE(INVALID_HANDLE_VALUE, in);
        EXPECT_NE(INVALID_HANDLE_VALUE, out);

        std::vector<uint8_t> buffer(BUFFER + 1, 0xEE);
        Outcome outcome;
        outcome.result = CopyBlocks(out, in, count, buffer.data(), BUFFER);
        EXPECT_EQ(0xEE, buffer[BUFFER]) << "written past the buffer";

        std::vector<uint8_t> rest = ReadRest(in);
        outcome.sourcePosition = source.size() - rest.size();
        EXPECT_EQ(std::vector<uint8_t>(source.begin() + outcome.sourcePosition, source.end()), rest);
        CloseHandle(in);
        CloseHandle(out);
        outcome.destination = ReadWholeFile(destinationPath);
        return outcome;
    }

    std::vector<uint8_t> Prefix(size_t n) const
    {
        return std::vector<uint8_t>(source.begin(), source.begin() + n);
    }

    TempFolder folder;
    std::vector<uint8_t> source;
};

}  // namespace

TEST_F(CopyBlocksTest, MovesExactlyCountFromBothPositions)
{
    const uint64_t counts[] = {1, BUFFER - 1, BUFFER, BUFFER + 1, 2 * BUFFER, 2 * BUFFER + 1, 1000};
    for (uint64_t count : counts) {
        Outcome outcome = Copy(count + 5, count);
        EXPECT_EQ(1, outcome.result) << count;
        EXPECT_EQ(Prefix(count), outcome.destination) << count;
        EXPECT_EQ(count, outcome.sourcePosition) << count;
    }
}

TEST_F(CopyBlocksTest, SuccessiveCallsContinueWhereTheLastStopped)
{
    std::string sourcePath = JoinPath(folder.path, "source");
    std::string destinationPath = JoinPath(folder.path, "destination");
    source = PatternBytes(50);
    WriteWholeFile(sourcePath, source);
    HANDLE in = OpenForReading(sourcePath);
    HANDLE out = CreateForWriting(destinationPath);
    uint8_t buffer[BUFFER];
    EXPECT_EQ(1, CopyBlocks(out, in, 13, buffer, BUFFER));
    EXPECT_EQ(1, CopyBlocks(out, in, 37, buffer, BUFFER));
    CloseHandle(in);
    CloseHandle(out);
    EXPECT_EQ(source, ReadWholeFile(destinationPath));
}

// A source shorter than count shows where each pass ends: every full pass is written, the pass
// that comes up short writes nothing and the copy fails.
TEST_F(CopyBlocksTest, ShortReadWritesNothingUnreadAndFails)
{
    struct Case {
        size_t sourceBytes;
        uint64_t count;
        size_t written;
    };
    const Case cases[] = {
        {BUFFER - 2, BUFFER - 1, 0},
        {BUFFER, BUFFER + 1, BUFFER},          // second pass of one byte finds nothing
        {2 * BUFFER - 1, 2 * BUFFER, BUFFER},  // second pass delivers 7 of 8
        {20, 0x100000003ull, 2 * BUFFER},      // a count beyond 32 bits still goes by chunks
        {0, 5, 0},
    };
    for (const Case& item : cases) {
        Outcome outcome = Copy(item.sourceBytes, item.count);
        EXPECT_EQ(0, outcome.result) << item.count;
        EXPECT_EQ(Prefix(item.written), outcome.destination) << item.count;
        EXPECT_EQ(item.sourceBytes, outcome.sourcePosition) << item.count;
    }
}

// A failing write stops at once: the source stands after the one chunk read, nothing is written.
TEST_F(CopyBlocksTest, FailedWriteStopsAfterTheFirstChunk)
{
    struct Case {
        uint64_t count;
        size_t read;
    };
    const Case cases[] = {{5, 5}, {BUFFER, BUFFER}, {3 * BUFFER, BUFFER}, {0x100000000ull, BUFFER}};
    for (const Case& item : cases) {
        Outcome outcome = Copy(40, item.count, false);
        EXPECT_EQ(0, outcome.result) << item.count;
        EXPECT_TRUE(outcome.destination.empty()) << item.count;
        EXPECT_EQ(item.read, outcome.sourcePosition) << item.count;
    }
}

TEST_F(CopyBlocksTest, RefusesEmptyArgumentsWithoutIo)
{
    std::string sourcePath = JoinPath(folder.path, "source");
    std::string destinationPath = JoinPath(folder.path, "destination");
    source = PatternBytes(30);
    WriteWholeFile(sourcePath, source);
    HANDLE in = OpenForReading(sourcePath);
    HANDLE out = CreateForWriting(destinationPath);
    uint8_t buffer[BUFFER];

    EXPECT_EQ(0, CopyBlocks(NULL, in, 10, buffer, BUFFER));
    EXPECT_EQ(0, CopyBlocks(out, NULL, 10, buffer, BUFFER));
    EXPECT_EQ(0, CopyBlocks(out, in, 0, buffer, BUFFER));
    EXPECT_EQ(0, CopyBlocks(out, in, 10, NULL, BUFFER));
    EXPECT_EQ(0, CopyBlocks(out, in, 10, buffer, 0));

    EXPECT_EQ(source, ReadRest(in)) << "the source was read";
    CloseHandle(in);
    CloseHandle(out);
    EXPECT_TRUE(ReadWholeFile(destinationPath).empty());
}
