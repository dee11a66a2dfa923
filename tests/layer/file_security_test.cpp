// What a Linux file shows as Windows would: its attributes from the permission bits, and its
// security (the bits, owner and group) read from one file and given to another through its handle.
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Checks two Windows views of a Linux file against what chmod, chown and stat say. The fixture
// gives each test an empty temporary folder. The first test changes a file and asks for its
// attributes again. The second reads a descriptor by path, applies it part by part through an open
// handle, and looks at the result with stat, so a step that merely reports success is not enough.
class FileSecurity : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }
    std::string PathOf(const char* name)
    {
        return JoinPath(folder.path, name);
    }
    TempFolder folder;
};

const SECURITY_INFORMATION ALL_PARTS =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;

}  // namespace

TEST_F(FileSecurity, AttributesSayFolderReadOnlyOrNormal)
{
    std::string file = PathOf("file.bin");
    WriteWholeFile(file, {1});
    // EXPECT_EQ compares the whole value, so no second flag may be set beside the expected one.
    EXPECT_EQ(FILE_ATTRIBUTE_NORMAL, GetFileAttributesA(file.c_str()));
    ASSERT_EQ(0, chmod(file.c_str(), 0444));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesA(file.c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_DIRECTORY, GetFileAttributesA(folder.path.c_str()));
    // The link is followed: the answer is that of the 0444 file it leads to.
    ASSERT_EQ(0, symlink(file.c_str(), PathOf("link").c_str()));
    EXPECT_EQ(FILE_ATTRIBUTE_READONLY, GetFileAttributesA(PathOf("link").c_str()));

    // A missing name in a folder that exists differs from a missing folder on the way, and a quote
    // in the name is refused as a bad name instead of a missing one.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(PathOf("missing").c_str()));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(PathOf("none/missing").c_str()));
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(PathOf("a\"b").c_str()));
    EXPECT_EQ(ERROR_INVALID_NAME, GetLastError());
}

TEST_F(FileSecurity, DescriptorPassesBitsAndOwnersOn)
{
    std::string from = PathOf("from.bin");
    std::string to = PathOf("to.bin");
    WriteWholeFile(from, {1});
    ASSERT_EQ(0, chmod(from.c_str(), 06640));  // the set-id bits are never passed on
    bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(0, chown(from.c_str(), 1234, 4321));
    }

    DWORD needed = 0;
    // With no buffer the call fails but still stores the size needed, which the vector below is
    // made from.
    EXPECT_FALSE(GetFileSecurityA(from.c_str(), ALL_PARTS, nullptr, 0, &needed));
    EXPECT_EQ(ERROR_INSUFFICIENT_BUFFER, GetLastError());
    ASSERT_GT(needed, 0u);
    std::vector<uint8_t> descriptor(needed);
    ASSERT_TRUE(GetFileSecurityA(from.c_str(), ALL_PARTS, descriptor.data(), needed, &needed));

    HANDLE file = CreateFileA(to.c_str(), GENERIC_WRITE | WRITE_DAC, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_TRUE(SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data()));
    struct stat status;
    ASSERT_EQ(0, stat(to.c_str(), &status));
    // 06640 without its set-id part 06000 leaves 0640.
    EXPECT_EQ(0640u, status.st_mode & 07777);
    // Setting the DACL part alone leaves the owner as it was, even where root gave the source file
    // to 1234.
    EXPECT_EQ(geteuid(), status.st_uid);

    // Without root this is denied although the process created both files itself.
    BOOL owners =
        SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, descriptor.data());
    ASSERT_EQ(0, stat(to.c_str(), &status));
    if (root) {
        EXPECT_TRUE(owners);
        EXPECT_EQ(1234u, status.st_uid);
        EXPECT_EQ(4321u, status.st_gid);
    } else {
        EXPECT_FALSE(owners);
        EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
    }
    EXPECT_TRUE(CloseHandle(file));

    // A part that the descriptor was not read with is refused, and so is what is no descriptor.
    ASSERT_TRUE(GetFileSecurityA(from.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed));
    // The descriptor now holds the DACL part alone, so asking for its owner is an invalid
    // parameter.
    file = CreateFileA(to.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(SetKernelObjectSecurity(file, OWNER_SECURITY_INFORMATION, descriptor.data()));
    EXPECT_EQ(ERROR_INVALID_PARAMETER, GetLastError());
    std::vector<uint8_t> noise(needed, 0x5A);
    EXPECT_FALSE(SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, noise.data()));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(
        GetFileSecurityA(PathOf("missing").c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed, &needed));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
}
