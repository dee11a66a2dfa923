// The layer's files: sharing against other threads and processes, the read-only rule, error codes,
// transfers at the end of a file, sizes beyond 4 GiB, closing and deleting.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

extern char** environ;

namespace {

// A second process of this test program: before main runs, it tries one open of the path in its
// environment and ends with the last error (0 when the open succeeded).
int RunChildIfAsked()
{
    const char* action = getenv("LAYER_FILES_CHILD");
    const char* path = getenv("LAYER_FILES_PATH");
    if (action == nullptr || path == nullptr)
        return 0;
    DWORD disposition = strcmp(action, "create-always") == 0 ? CREATE_ALWAYS : OPEN_EXISTING;
    DWORD access = strcmp(action, "open-read") == 0 ? GENERIC_READ : GENERIC_WRITE;
    HANDLE file = CreateFileA(path, access, 0, nullptr, disposition, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        _exit(static_cast<int>(GetLastError() & 0xFF));
    CloseHandle(file);
    _exit(0);
}
[[maybe_unused]] const int childRun = RunChildIfAsked();

// Runs this program again as a child that tries one open of path; answers its exit code.
int OpenInChild(const char* action, const std::string& path)
{
    std::vector<std::string> settings = {std::string("LAYER_FILES_CHILD=") + action, "LAYER_FILES_PATH=" + path};
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, nullptr};
    pid_t child;
    if (posix_spawn(&child, program, nullptr, nullptr, arguments, environment.data()) != 0)
        return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition)
{
    return CreateFileA(path.c_str(), access, share, nullptr, disposition, 0, nullptr);
}

class Files : public ::testing::Test {
protected:
    void SetUp() override { MakeTempFolder(&folder); }
    void TearDown() override { RemoveTempFolder(&folder); }
    std::string PathOf(const char* name) { return JoinPath(folder.path, name); }
    TempFolder folder;
};

TEST_F(Files, ShareModeZeroKeepsOtherOpenersOut)
{
    struct Case {
        DWORD holderAccess, holderShare, openerAccess, openerShare;
        uint8_t refused;
    };
    const Case cases[] = {
        {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, 1},
        {GENERIC_READ, 0, GENERIC_READ, 0, 1},
        {GENERIC_WRITE, 0, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 1},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, 0, 1},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, 1},
        {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, 0},
    };
    std::string path = PathOf("held");
    WriteWholeFile(path, {1, 2, 3});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.holderAccess << "/" << c.holderShare << " vs "
                                        << c.openerAccess << "/" << c.openerShare);
        HANDLE holder = Open(path, c.holderAccess, c.holderShare, OPEN_EXISTING);
        ASSERT_NE(INVALID_HANDLE_VALUE, holder);
        HANDLE second = nullptr;
        DWORD error = 0;
        std::thread other([&] {
            second = Open(path, c.openerAccess, c.openerShare, OPEN_EXISTING);
            error = GetLastError();
        });
        other.join();
        if (c.refused == 1) {
            EXPECT_EQ(INVALID_HANDLE_VALUE, second);
            EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), error);
        } else {
            EXPECT_NE(INVALID_HANDLE_VALUE, second);
            CloseHandle(second);
        }
        EXPECT_EQ(TRUE, CloseHandle(holder));
    }
    // Once the holder has closed, the file opens again.
    HANDLE again = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, again);
    CloseHandle(again);
}

TEST_F(Files, HeldFileIsRefusedToOtherProcessesAndKeepsItsContent)
{
    std::string path = PathOf("part.pz00000");
    std::vector<uint8_t> content = PatternBytes(4096);
    WriteWholeFile(path, content);
    HANDLE holder = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);

    EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenInChild("open-read", path));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, OpenInChild("create-always", path));
    HANDLE replaced = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(INVALID_HANDLE_VALUE, replaced);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_EQ(content, ReadWholeFile(path));

    EXPECT_EQ(TRUE, CloseHandle(holder));
    EXPECT_EQ(0, OpenInChild("create-always", path));
    EXPECT_TRUE(ReadWholeFile(path).empty());
}

TEST_F(Files, CreateAlwaysReplacesAnUnheldFile)
{
    std::string path = PathOf("target");
    WriteWholeFile(path, PatternBytes(100));
    HANDLE file = Open(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    DWORD written = 0;
    EXPECT_EQ(TRUE, WriteFile(file, "xy", 2, &written, nullptr));
    EXPECT_EQ(2u, written);
    CloseHandle(file);
    EXPECT_EQ((std::vector<uint8_t>{'x', 'y'}), ReadWholeFile(path));

    HANDLE fresh = Open(PathOf("fresh"), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, fresh);
    EXPECT_EQ(0u, GetLastError());
    CloseHandle(fresh);
    EXPECT_TRUE(FileExists(PathOf("fresh")));
}

// A name that exists but leads nowhere (a link to a missing file) is created through, not retried
// forever.
TEST_F(Files, CreateAlwaysThroughADanglingLinkCreatesItsTarget)
{
    std::string target = PathOf("missing-target");
    std::string link = PathOf("link");
    ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
    HANDLE file = Open(link, GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    EXPECT_EQ(TRUE, WriteFile(file, "ok", 2, &written, nullptr));
    CloseHandle(file);
    EXPECT_EQ((std::vector<uint8_t>{'o', 'k'}), ReadWholeFile(target));
}

// The CI runs as root, whom the file system lets write anywhere: the layer itself must refuse.
TEST_F(Files, ReadOnlyFileIsRefusedForWriting)
{
    std::string path = PathOf("readonly");
    std::vector<uint8_t> content = PatternBytes(64);
    WriteWholeFile(path, content);
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    for (DWORD disposition : {DWORD(OPEN_EXISTING), DWORD(CREATE_ALWAYS), DWORD(OPEN_ALWAYS)}) {
        SCOPED_TRACE(disposition);
        EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, GENERIC_WRITE, 0, disposition));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
        EXPECT_EQ(INVALID_HANDLE_VALUE, Open(path, GENERIC_READ | GENERIC_WRITE, 0, disposition));
        EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    }
    EXPECT_EQ(content, ReadWholeFile(path));
    HANDLE reader = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(INVALID_HANDLE_VALUE, reader);
    CloseHandle(reader);
}

TEST_F(Files, FailedOpensAnswerTheWindowsCodes)
{
    WriteWholeFile(PathOf("plain"), {1});
    ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0755));
    struct Case {
        const char* name;
        DWORD access, disposition, error;
    };
    const Case cases[] = {
        {"missing", GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"nofolder/missing", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"nofolder/new", GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
        {"plain/below", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"plain", GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {"folder", GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"folder", GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(0);
        EXPECT_EQ(INVALID_HANDLE_VALUE, Open(PathOf(c.name), c.access, 0, c.disposition));
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_FALSE(FileExists(PathOf("nofolder")));
    EXPECT_EQ((std::vector<uint8_t>{1}), ReadWholeFile(PathOf("plain")));
}

TEST_F(Files, TransfersAdvanceAndEndOfFileReadsZero)
{
    std::string path = PathOf("data");
    std::vector<uint8_t> content = PatternBytes(1000);
    HANDLE writer = Open(path, GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD count = 0;
    EXPECT_EQ(TRUE, WriteFile(writer, content.data(), 600, &count, nullptr));
    EXPECT_EQ(600u, count);
    EXPECT_EQ(TRUE, WriteFile(writer, content.data() + 600, 400, &count, nullptr));
    EXPECT_EQ(400u, count);
    // A handle opened for writing only cannot read.
    uint8_t byte;
    EXPECT_EQ(FALSE, ReadFile(writer, &byte, 1, &count, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_ACCESS_DENIED), GetLastError());
    CloseHandle(writer);

    HANDLE reader = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    std::vector<uint8_t> back(2000, 0xEE);
    EXPECT_EQ(TRUE, ReadFile(reader, back.data(), 700, &count, nullptr));
    EXPECT_EQ(700u, count);
    EXPECT_EQ(TRUE, ReadFile(reader, back.data() + 700, 700, &count, nullptr));
    EXPECT_EQ(300u, count);
    EXPECT_EQ(0, memcmp(content.data(), back.data(), 1000));
    EXPECT_EQ(0xEE, back[1000]);
    count = 77;
    EXPECT_EQ(TRUE, ReadFile(reader, back.data(), 700, &count, nullptr));
    EXPECT_EQ(0u, count);
    CloseHandle(reader);
}

TEST_F(Files, WriteOnFullDeviceReportsDiskFull)
{
    HANDLE full = CreateFileA("/dev/full", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, full);
    DWORD written = 99;
    EXPECT_EQ(FALSE, WriteFile(full, "abc", 3, &written, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_DISK_FULL), GetLastError());
    EXPECT_EQ(0u, written);
    CloseHandle(full);
}

TEST_F(Files, SizeBeyondFourGibibytesHasItsHighPart)
{
    std::string path = PathOf("sparse");
    WriteWholeFile(path, {});
    const uint64_t size = 5ull * 1024 * 1024 * 1024 + 123;
    ASSERT_EQ(0, truncate(path.c_str(), static_cast<off_t>(size)));
    HANDLE file = Open(path, GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);

    SetLastError(0);
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(1u, high);
    EXPECT_EQ(0x4000007Bu, low);
    // Success leaves the last error as it was.
    SetLastError(1234);
    EXPECT_EQ(0x4000007Bu, GetFileSize(file, nullptr));
    EXPECT_EQ(1234u, GetLastError());
    CloseHandle(file);

    SetLastError(0);
    EXPECT_EQ(INVALID_FILE_SIZE, GetFileSize(file, &high));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
}

TEST_F(Files, ClosingTwiceOrABadHandleFails)
{
    HANDLE file = Open(PathOf("once"), GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(TRUE, CloseHandle(file));
    for (HANDLE bad : {file, static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE}) {
        SetLastError(0);
        EXPECT_EQ(FALSE, CloseHandle(bad));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
    DWORD count = 5;
    EXPECT_EQ(FALSE, WriteFile(file, "a", 1, &count, nullptr));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    // A new file never receives the closed value again.
    HANDLE next = Open(PathOf("twice"), GENERIC_WRITE, 0, CREATE_NEW);
    EXPECT_NE(file, next);
    CloseHandle(next);
}

TEST_F(Files, DeleteRefusesWhatWindowsRefuses)
{
    WriteWholeFile(PathOf("gone"), {1});
    EXPECT_EQ(TRUE, DeleteFileA(PathOf("gone").c_str()));
    EXPECT_FALSE(FileExists(PathOf("gone")));

    WriteWholeFile(PathOf("held"), {1});
    HANDLE holder = Open(PathOf("held"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(INVALID_HANDLE_VALUE, holder);
    WriteWholeFile(PathOf("readonly"), {1});
    ASSERT_EQ(0, chmod(PathOf("readonly").c_str(), 0444));
    ASSERT_EQ(0, mkdir(PathOf("folder").c_str(), 0755));
    struct Case {
        const char* name;
        DWORD error;
    };
    const Case cases[] = {
        {"missing", ERROR_FILE_NOT_FOUND},
        {"nofolder/missing", ERROR_PATH_NOT_FOUND},
        {"held", ERROR_SHARING_VIOLATION},
        {"readonly", ERROR_ACCESS_DENIED},
        {"folder", ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FALSE, DeleteFileA(PathOf(c.name).c_str()));
        EXPECT_EQ(c.error, GetLastError());
    }
    EXPECT_TRUE(FileExists(PathOf("held")));
    EXPECT_TRUE(FileExists(PathOf("readonly")));
    CloseHandle(holder);
    EXPECT_EQ(TRUE, DeleteFileA(PathOf("held").c_str()));
}

}  // namespace
