// Files that a handle with DELETE makes, and the mark for deletion (FileDispositionInfo): a new file
// has no name until it is complete (unmarked, or closed without the mark), nothing of a marked one
// outlives a killed process, a replaced file keeps its name until the new one is marked, and a file
// that was only opened goes when it is closed with the mark.
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

BOOL SetMark(HANDLE file, bool deletes)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deletes ? 1 : 0;
    return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition);
}

bool Named(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0;
}

bool Write(HANDLE file, const std::string& bytes)
{
    DWORD written = 0;
    return WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, nullptr) && written == bytes.size();
}

std::string Contents(const std::string& path)
{
    std::vector<uint8_t> bytes = ReadWholeFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs body in a child process and answers how it ended: its exit code, or 128 and the signal.
template <typename Body>
int InChild(Body body)
{
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class FileMarks : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        path = JoinPath(folder.path, "made.bin");
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }
    HANDLE Create(DWORD disposition, DWORD access = GENERIC_READ | GENERIC_WRITE | DELETE)
    {
        return CreateFileA(path.c_str(), access, 0, nullptr, disposition, 0, nullptr);
    }
    TempFolder folder;
    std::string path;
};

}  // namespace

TEST_F(FileMarks, NewFileTakesItsNameOnceComplete)
{
    for (DWORD disposition : {(DWORD)CREATE_NEW, (DWORD)CREATE_ALWAYS}) {
        HANDLE file = Create(disposition);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ((DWORD)ERROR_SUCCESS, GetLastError());
        EXPECT_FALSE(Named(path));
        ASSERT_TRUE(SetMark(file, true));
        EXPECT_TRUE(Write(file, "joined data"));
        // Marking twice changes nothing.
        EXPECT_TRUE(SetMark(file, true));
        EXPECT_FALSE(Named(path));

        ASSERT_TRUE(SetMark(file, false));
        EXPECT_TRUE(Named(path));
        EXPECT_EQ("joined data", Contents(path));
        // The lock is the handle's still: nobody else opens the file.
        EXPECT_EQ(INVALID_HANDLE_VALUE,
                  CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        EXPECT_EQ((DWORD)ERROR_SHARING_VIOLATION, GetLastError());
        EXPECT_TRUE(CloseHandle(file));
        EXPECT_EQ("joined data", Contents(path));
        ASSERT_EQ(0, unlink(path.c_str()));
    }

    // Never marked, it takes its name when it is closed; CREATE_NEW still refuses a name in use.
    HANDLE file = Create(CREATE_NEW);
    EXPECT_TRUE(Write(file, "closed"));
    EXPECT_FALSE(Named(path));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ("closed", Contents(path));
    EXPECT_EQ(INVALID_HANDLE_VALUE, Create(CREATE_NEW));
    EXPECT_EQ((DWORD)ERROR_FILE_EXISTS, GetLastError());
    EXPECT_EQ("closed", Contents(path));
}

TEST_F(FileMarks, MarkedFileGoesWithItsHandle)
{
    HANDLE file = Create(CREATE_NEW);
    ASSERT_TRUE(SetMark(file, true));
    EXPECT_TRUE(Write(file, "half"));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(Named(path));

    // A file that the handle only opened keeps its name until the close, and is gone then.
    WriteWholeFile(path, {'o', 'l', 'd'});
    file = Create(OPEN_EXISTING);
    ASSERT_TRUE(SetMark(file, true));
    EXPECT_TRUE(Named(path));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(Named(path));

    // Unmarked again, it stays.
    WriteWholeFile(path, {'o', 'l', 'd'});
    file = Create(OPEN_EXISTING);
    ASSERT_TRUE(SetMark(file, true));
    ASSERT_TRUE(SetMark(file, false));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ("old", Contents(path));
}

TEST_F(FileMarks, KilledProcessLeavesNothingOfAMarkedFile)
{
    std::string name = path;
    int ended = InChild([&name] {
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE || !SetMark(file, true) || !Write(file, std::string(100000, 'p')))
            return 1;
        raise(SIGKILL);
        return 2;
    });
    EXPECT_EQ(128 + SIGKILL, ended);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path));
}

// CREATE_ALWAYS on a file of that name: the old file keeps its name and bytes, held against other
// openers, until the new one is marked (and the old one goes) or takes the name; the new one has
// the old one's mode.
TEST_F(FileMarks, ReplacedFileKeepsItsNameUntilTheNewOneIsMarked)
{
    for (bool marks : {true, false}) {
        WriteWholeFile(path, {'o', 'l', 'd'});
        ASSERT_EQ(0, chmod(path.c_str(), 0640));
        HANDLE file = Create(CREATE_ALWAYS, GENERIC_WRITE | DELETE);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
        EXPECT_EQ("old", Contents(path));
        EXPECT_EQ(INVALID_HANDLE_VALUE,
                  CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        if (marks) {
            ASSERT_TRUE(SetMark(file, true));
            EXPECT_FALSE(Named(path));
        }
        EXPECT_TRUE(Write(file, "new"));
        if (marks) {
            ASSERT_TRUE(SetMark(file, false));
        }
        EXPECT_TRUE(CloseHandle(file));
        struct stat status;
        ASSERT_EQ(0, stat(path.c_str(), &status)) << marks;
        EXPECT_EQ(0640u, status.st_mode & 07777) << marks;
        EXPECT_EQ("new", Contents(path)) << marks;
        ASSERT_EQ(0, unlink(path.c_str()));
    }

    // Marked and closed, neither is left.
    WriteWholeFile(path, {'o', 'l', 'd'});
    HANDLE file = Create(CREATE_ALWAYS, GENERIC_WRITE | DELETE);
    ASSERT_TRUE(SetMark(file, true));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_FALSE(Named(path));
}

TEST_F(FileMarks, NameTakenMeanwhileIsNotTakenBack)
{
    HANDLE file = Create(CREATE_NEW);
    ASSERT_TRUE(SetMark(file, true));
    WriteWholeFile(path, {'o', 't', 'h', 'e', 'r'});
    EXPECT_FALSE(SetMark(file, false));
    EXPECT_EQ((DWORD)ERROR_ALREADY_EXISTS, GetLastError());
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ("other", Contents(path));
}

TEST_F(FileMarks, MarkNeedsTheDeleteRight)
{
    HANDLE file = Create(CREATE_NEW, GENERIC_WRITE);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_FALSE(SetMark(file, true));
    EXPECT_EQ((DWORD)ERROR_ACCESS_DENIED, GetLastError());
    FILE_BASIC_INFO basic = {};
    EXPECT_FALSE(SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_TRUE(Named(path));
}

// A user who may not link a descriptor itself takes the name back through the process's view of it.
TEST_F(FileMarks, NameComesBackForAUserWithoutPrivileges)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "runs the child as another user, which needs root";
    ASSERT_EQ(0, chmod(folder.path.c_str(), 0777));
    std::string name = path;
    int ended = InChild([&name] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return 3;
        HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE || !SetMark(file, true) || Named(name) || !Write(file, "mine") ||
            !SetMark(file, false) || !CloseHandle(file))
            return 1;
        return Named(name) ? 0 : 2;
    });
    EXPECT_EQ(0, ended);
    EXPECT_EQ("mine", Contents(path));
}
