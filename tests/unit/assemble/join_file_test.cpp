// The join file on its own: which targets a join may replace, the mark for deletion that keeps the
// join file from outliving its run, the names it takes, and what a replaced target passes on to it.
#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "assemble_job.h"
#include "join_file.h"
#include "test_support.h"

namespace {

const std::vector<uint8_t> OLD_TARGET = {'o', 'l', 'd'};
const std::vector<uint8_t> JOINED = {'j', 'o', 'i', 'n', 'e', 'd'};

class JoinFileTest : public ::testing::Test {
public:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        targetPath = JoinPath(folder.path, "film.avi");
        std::memset(joinPath, 0, sizeof(joinPath));
        job = {};
        job.targetPath = targetPath.c_str();
        job.joinPath = joinPath;
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    // Creates the join file as the worker does and writes the joined bytes into it.
    void CreateAndWrite()
    {
        job.target = CreateJoinFile(targetPath.c_str(), joinPath, &job.joinMarked);
        ASSERT_NE(INVALID_HANDLE_VALUE, job.target);
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(job.target, JOINED.data(), (DWORD)JOINED.size(), &written, NULL));
    }

    // The names in the folder besides the target's.
    std::vector<std::string> OtherNames() const
    {
        std::vector<std::string> names;
        for (auto& entry : std::filesystem::directory_iterator(folder.path)) {
            if (entry.path().filename() != "film.avi")
                names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempFolder folder;
    std::string targetPath;
    char joinPath[1024];
    AssembleJob job = {};
};

void MakeReadOnly(const std::string& path)
{
#ifdef _WIN32
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
#else
    chmod(path.c_str(), 0444);
#endif
}

}  // namespace

// What stands under the target's name decides before the check whether the join may replace it.
TEST_F(JoinFileTest, TargetThatMayNotBeWrittenIsRefused)
{
    struct Case {
        const char* what;
        void (*make)(const std::string& target);
        uint8_t replaceable;
    };
    const Case cases[] = {
        {"no file", [](const std::string&) {}, 1},
        {"a file to write", [](const std::string& t) { WriteWholeFile(t, OLD_TARGET); }, 1},
        {"a read-only file",
         [](const std::string& t) {
             WriteWholeFile(t, OLD_TARGET);
             MakeReadOnly(t);
         },
         0},
        {"a folder", [](const std::string& t) { std::filesystem::create_directory(t); }, 0},
#ifndef _WIN32
        {"a link to nothing", [](const std::string& t) { ASSERT_EQ(0, symlink("nowhere", t.c_str())); }, 1},
        {"a link to a read-only file",
         [](const std::string& t) {
             WriteWholeFile(t + ".elsewhere", OLD_TARGET);
             MakeReadOnly(t + ".elsewhere");
             ASSERT_EQ(0, symlink((t + ".elsewhere").c_str(), t.c_str()));
         },
         0},
#endif
    };
    for (const Case& item : cases) {
        item.make(targetPath);
        EXPECT_EQ(item.replaceable, TargetMayBeReplaced(targetPath.c_str())) << item.what;
        if (std::filesystem::is_regular_file(targetPath)) {
            EXPECT_EQ(OLD_TARGET, ReadWholeFile(targetPath)) << item.what;
        }
        RemoveTempFolder(&folder);
        MakeTempFolder(&folder);
        targetPath = JoinPath(folder.path, "film.avi");
    }

    // Held by another opener without sharing: the join could not take its place either.
    WriteWholeFile(targetPath, OLD_TARGET);
    HANDLE held = OpenForReading(targetPath);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_EQ(0, TargetMayBeReplaced(targetPath.c_str()));
    CloseHandle(held);
    EXPECT_EQ(1, TargetMayBeReplaced(targetPath.c_str()));
}

// While it is written the join file carries the mark for deletion: nobody can open it by its name
// (on Linux it has none), and closing it, as a failed run does, leaves nothing.
TEST_F(JoinFileTest, JoinFileCannotBeReachedByNameWhileMarked)
{
    WriteWholeFile(targetPath, OLD_TARGET);
    CreateAndWrite();
    EXPECT_EQ(1, job.joinMarked);
    EXPECT_EQ(targetPath + ".join0", std::string(joinPath));
    HANDLE second = CreateFileA(joinPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(INVALID_HANDLE_VALUE, second);
    if (second != INVALID_HANDLE_VALUE)
        CloseHandle(second);
#ifndef _WIN32
    EXPECT_TRUE(OtherNames().empty());
#endif

    EXPECT_EQ(0, CompleteJoin(&job, 0));
    EXPECT_TRUE(OtherNames().empty());
    EXPECT_EQ(OLD_TARGET, ReadWholeFile(targetPath));

    // Completed, it takes the target's name.
    CreateAndWrite();
    EXPECT_EQ(1, CompleteJoin(&job, 1));
    EXPECT_TRUE(OtherNames().empty());
    EXPECT_EQ(JOINED, ReadWholeFile(targetPath));
}

// Names beside the target that other files have are passed over; when they have all ten, no join
// file is made, and a debug line (standard error on Linux) names them.
TEST_F(JoinFileTest, JoinNamesThatOtherFilesHaveArePassedOver)
{
    for (char digit = '0'; digit <= '8'; ++digit)
        WriteWholeFile(targetPath + ".join" + digit, OLD_TARGET);
    CreateAndWrite();
    EXPECT_EQ(targetPath + ".join9", std::string(joinPath));
    EXPECT_EQ(1, CompleteJoin(&job, 1));

    std::filesystem::create_directory(targetPath + ".join9");
#ifndef _WIN32
    testing::internal::CaptureStderr();
#endif
    uint8_t marked = 7;
    EXPECT_EQ(INVALID_HANDLE_VALUE, CreateJoinFile(targetPath.c_str(), joinPath, &marked));
#ifndef _WIN32
    EXPECT_EQ("Die Namen " + targetPath + ".join0 bis " + targetPath + ".join9 sind von anderen Dateien belegt.\n",
              testing::internal::GetCapturedStderr());
#endif
    EXPECT_EQ(10u, OtherNames().size());
    for (char digit = '0'; digit <= '8'; ++digit)
        EXPECT_EQ(OLD_TARGET, ReadWholeFile(targetPath + ".join" + digit));
}

// A replaced target passes on who may use it, before the join file takes its name: on Linux its
// permission bits (never a set-id bit) and its owner and group; on Windows its access list and how
// it is shown.
TEST_F(JoinFileTest, ReplacedTargetPassesOnWhoMayUseIt)
{
    WriteWholeFile(targetPath, OLD_TARGET);
#ifdef _WIN32
    ASSERT_TRUE(SetFileAttributesA(targetPath.c_str(), FILE_ATTRIBUTE_HIDDEN));
    CreateAndWrite();
    EXPECT_EQ(1, CompleteJoin(&job, 1));
    EXPECT_EQ(JOINED, ReadWholeFile(targetPath));
    EXPECT_NE(0u, GetFileAttributesA(targetPath.c_str()) & FILE_ATTRIBUTE_HIDDEN);
#else
    struct Case {
        mode_t mode, kept;
    };
    const Case cases[] = {{0600, 0600}, {0640, 0640}, {04750, 0750}, {0604, 0604}};
    bool mayChown = geteuid() == 0;
    for (const Case& item : cases) {
        WriteWholeFile(targetPath, OLD_TARGET);
        ASSERT_EQ(0, chmod(targetPath.c_str(), item.mode));
        if (mayChown) {
            ASSERT_EQ(0, chown(targetPath.c_str(), 1234, 4321));
        }
        CreateAndWrite();
        EXPECT_EQ(1, CompleteJoin(&job, 1));
        struct stat joined;
        ASSERT_EQ(0, stat(targetPath.c_str(), &joined));
        EXPECT_EQ(item.kept, joined.st_mode & 07777) << std::oct << item.mode;
        if (mayChown) {
            EXPECT_EQ(1234u, joined.st_uid);
            EXPECT_EQ(4321u, joined.st_gid);
        }
        EXPECT_EQ(JOINED, ReadWholeFile(targetPath));
    }
#endif
}
