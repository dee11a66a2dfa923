// Read-only views of a file through its own handle: the bytes at the offset, the handle's position
// untouched, alignment and size refusals, a mapping that outlives the handle, a write-only handle,
// and a view of a file that shrank.
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "parcella_layer.h"
#include "test_support.h"

namespace {

class FileViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        path = JoinPath(folder.path, "data");
        bytes = PatternBytes(3 * 4096 + 100, 3);
        WriteWholeFile(path, bytes);
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    TempFolder folder;
    std::string path;
    std::vector<uint8_t> bytes;
};

}  // namespace

TEST_F(FileViewsTest, ViewsHoldTheBytesAndLeaveThePositionAlone)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    ASSERT_EQ(4096u, system.dwAllocationGranularity);
    HANDLE file = OpenForReading(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    uint8_t byte = 0;
    ASSERT_TRUE(ReadOneByte(file, &byte));

    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);
    const uint8_t* view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 4096, bytes.end()),
              std::vector<uint8_t>(view, view + bytes.size() - 4096));
    const uint8_t* first = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 10));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10), std::vector<uint8_t>(first, first + 10));
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(UnmapViewOfFile(first));
    EXPECT_FALSE(UnmapViewOfFile(first));
    EXPECT_EQ(ERROR_INVALID_ADDRESS, GetLastError());

    ASSERT_TRUE(ReadOneByte(file, &byte));
    EXPECT_EQ(bytes[1], byte);

    // The mapping keeps the file: its handle closed, a view still reads it.
    CloseHandle(file);
    view = static_cast<const uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 8192, 100));
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(bytes[8192 + 99], view[99]);
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_TRUE(CloseHandle(mapping));
}

TEST_F(FileViewsTest, Refusals)
{
    HANDLE file = OpenForReading(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 8192, nullptr);
    ASSERT_NE(nullptr, mapping);
    EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 10));
    EXPECT_EQ(ERROR_MAPPED_ALIGNMENT, GetLastError());
    EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 4097));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 8192, 0));
    EXPECT_EQ(nullptr, MapViewOfFile(mapping, 0x0002 /* FILE_MAP_WRITE */, 0, 0, 10));
    CloseHandle(mapping);

    // A mapping larger than the file, a writable one, a named one.
    EXPECT_EQ(nullptr, CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, (DWORD)bytes.size() + 1, nullptr));
    EXPECT_EQ(nullptr, CreateFileMappingA(file, nullptr, 0x04 /* PAGE_READWRITE */, 0, 0, nullptr));
    EXPECT_EQ(nullptr, CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, "name"));
    CloseHandle(file);

    HANDLE writeOnly = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writeOnly);
    EXPECT_EQ(nullptr, CreateFileMappingA(writeOnly, nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    CloseHandle(writeOnly);

    WriteWholeFile(JoinPath(folder.path, "empty"), {});
    HANDLE empty = OpenForReading(JoinPath(folder.path, "empty"));
    EXPECT_EQ(nullptr, CreateFileMappingA(empty, nullptr, PAGE_READONLY, 0, 0, nullptr));
    EXPECT_EQ(ERROR_FILE_INVALID, GetLastError());
    CloseHandle(empty);
}

TEST_F(FileViewsTest, AFileShortenedUnderItsMappingGivesNoView)
{
    // Another program may shorten the file under a mapping, locks being advisory here: the view is
    // refused rather than the process ended.
    HANDLE file = OpenForReading(path);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    ASSERT_NE(nullptr, mapping);
    std::filesystem::resize_file(path, 4096);
    EXPECT_EQ(nullptr, MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 8192));
    EXPECT_EQ(ERROR_READ_FAULT, GetLastError());
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 4096);
    EXPECT_NE(nullptr, view);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    CloseHandle(file);
}
