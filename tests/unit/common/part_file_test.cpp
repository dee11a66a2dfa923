// The part count shared by writer and reader, and the part names.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "part_file.h"
#include "win_api.h"

TEST(PartCount, Table)
{
    struct Case {
        uint64_t sourceSize;
        uint32_t partSize;
        uint32_t count;
    };
    const Case cases[] = {
        {950, 117, 10},
        {900, 117, 9},  // a multiple of the data size: the last part is full
        {901, 117, 10},
        {117, 117, 0},  // compared with the whole part size, not the data size
        {116, 117, 0},
        {118, 117, 2},
        {1000, 17, 0},  // no room for data
        {1000, 0, 0},
        {1000, 16, 0},
        {19, 18, 19},
        {100000, 18, 100000},  // the cap: parts .pz00000 to .pz99999
        {100001, 18, 100001},  // one more: MAX_PARTS + 1
        {~0ull, 18, 100001},   // far beyond the cap, no overflow
        {~0ull, 0x80000000u, 100001},
        {5ull << 30, 0x80000000u, 3},         // 5 GiB in 2 GiB parts
        {0x80000000ull * 3, 0x80000000u, 4},  // data size is 17 short of 2 GiB
        {(0x80000000ull - 17) * 100000, 0x80000000u, 100000},
        {(0x80000000ull - 17) * 100000 + 1, 0x80000000u, 100001},
    };
    for (const Case& item : cases)
        EXPECT_EQ(item.count, PartCount(item.sourceSize, item.partSize))
            << "S=" << item.sourceSize << " P=" << item.partSize;
}

TEST(MakePartName, FiveDigitsBehindThePath)
{
    char name[64];
    MakePartName(name, "film.avi", 0);
    EXPECT_STREQ("film.avi.pz00000", name);
    MakePartName(name, "film.avi", 9);
    EXPECT_STREQ("film.avi.pz00009", name);
    MakePartName(name, "film.avi", 99999);
    EXPECT_STREQ("film.avi.pz99999", name);
}

TEST(MakePartName, LongestPathFillsTheBufferExactly)
{
    // 1015 characters of path, 8 of suffix and the zero: 1024 bytes, and not one more.
    std::string path(1015, 'p');
    char name[1024 + 16];
    std::memset(name, '#', sizeof(name));
    MakePartName(name, path.c_str(), 12345);
    EXPECT_EQ(path + ".pz12345", std::string(name));
    EXPECT_EQ('\0', name[1023]);
    for (size_t i = 1024; i < sizeof(name); ++i)
        EXPECT_EQ('#', name[i]) << i;
}
