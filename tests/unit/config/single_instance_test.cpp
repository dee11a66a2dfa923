// The single-instance check across processes: a second process sees the first one's mutex while that
// process lives, and no longer once it is gone, also when it was killed without any clean-up.
// The processes are this test program itself, started again in a role (hold or probe).
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "single_instance.h"
#include "test_support.h"

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace {

const int EXIT_ANOTHER_INSTANCE = 10;
const int EXIT_ALONE = 20;

#ifdef _WIN32
struct ChildProcess {
    HANDLE process = NULL;
};

bool StartRole(const std::string& role, const std::string& marker, ChildProcess* child)
{
    char exe[MAX_PATH];
    if (GetModuleFileNameA(NULL, exe, MAX_PATH) == 0)
        return false;
    std::string command = std::string("\"") + exe + "\" --gtest_filter=SingleInstanceRole.Run";
    SetEnvironmentVariableA("STEWARD_TEST_ROLE", role.c_str());
    SetEnvironmentVariableA("STEWARD_TEST_MARKER", marker.c_str());
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};
    BOOL started = CreateProcessA(NULL, command.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info);
    SetEnvironmentVariableA("STEWARD_TEST_ROLE", NULL);
    SetEnvironmentVariableA("STEWARD_TEST_MARKER", NULL);
    if (!started)
        return false;
    CloseHandle(info.hThread);
    child->process = info.hProcess;
    return true;
}

int WaitForExit(ChildProcess* child)
{
    WaitForSingleObject(child->process, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(child->process, &code);
    CloseHandle(child->process);
    child->process = NULL;
    return (int)code;
}

void Kill(ChildProcess* child)
{
    TerminateProcess(child->process, 9);
    WaitForExit(child);
}
#else
struct ChildProcess {
    pid_t pid = -1;
};

bool StartRole(const std::string& role, const std::string& marker, ChildProcess* child)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back("STEWARD_TEST_ROLE=" + role);
    environment.push_back("STEWARD_TEST_MARKER=" + marker);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string exe = "/proc/self/exe";
    std::string filter = "--gtest_filter=SingleInstanceRole.Run";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    return posix_spawn(&child->pid, exe.c_str(), nullptr, nullptr, argv, envp.data()) == 0;
}

int WaitForExit(ChildProcess* child)
{
    int status = 0;
    waitpid(child->pid, &status, 0);
    child->pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Kill(ChildProcess* child)
{
    kill(child->pid, SIGKILL);
    WaitForExit(child);
}
#endif

// What a fresh process answers.
int ProbeInNewProcess()
{
    ChildProcess probe;
    if (!StartRole("probe", "", &probe))
        return -1;
    return WaitForExit(&probe);
}

// Up to a minute, for a process that starts on a loaded machine.
bool WaitForFile(const std::string& path)
{
    for (int i = 0; i < 6000; ++i) {
        if (FileExists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The tests run with a runtime folder of their own (UsePrivateHome; the child processes inherit it).
// On Linux they run beside a Steward of the same user open elsewhere: a process that holds the
// single-instance name in the runtime folder this program was given (the machine's), which the tests
// must not see. Under Wine the name lives in the prefix's server, which the tests' lock keeps to one
// of them at a time.
class StewardElsewhere : public testing::Environment {
public:
    void SetUp() override
    {
#ifndef _WIN32
        MakeTempFolder(&folder);
        std::string marker = JoinPath(folder.path, "holding");
        ASSERT_TRUE(StartRole("hold", marker, &holder));
        ASSERT_TRUE(WaitForFile(marker)) << "the Steward elsewhere did not start";
#endif
        UsePrivateHome();
    }

    void TearDown() override
    {
#ifndef _WIN32
        if (holder.pid > 0)
            Kill(&holder);
        RemoveTempFolder(&folder);
#endif
    }

#ifndef _WIN32
private:
    TempFolder folder;
    ChildProcess holder;
#endif
};

// Only in the tests' own process: the child processes run one role each.
testing::Environment* const stewardElsewhere =
    std::getenv("STEWARD_TEST_ROLE") == nullptr ? testing::AddGlobalTestEnvironment(new StewardElsewhere) : nullptr;

}  // namespace

// The body of the child processes; skipped in a normal run.
TEST(SingleInstanceRole, Run)
{
    const char* role = std::getenv("STEWARD_TEST_ROLE");
    if (role == nullptr)
        GTEST_SKIP() << "runs only as a child process of the tests below";
    uint8_t running = IsAlreadyRunning();
    if (std::strcmp(role, "hold") == 0) {
        WriteWholeFile(std::getenv("STEWARD_TEST_MARKER"), {1});
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    std::_Exit(running == 1 ? EXIT_ANOTHER_INSTANCE : running == 0 ? EXIT_ALONE : 1);
}

TEST(IsAlreadyRunning, SeesAnotherProcessOnlyWhileItLives)
{
    TempFolder folder;
    MakeTempFolder(&folder);
    EXPECT_EQ(EXIT_ALONE, ProbeInNewProcess()) << "no instance yet";

    ChildProcess holder;
    std::string marker = JoinPath(folder.path, "holding");
    ASSERT_TRUE(StartRole("hold", marker, &holder));
    ASSERT_TRUE(WaitForFile(marker)) << "the holding process did not start";
    EXPECT_EQ(EXIT_ANOTHER_INSTANCE, ProbeInNewProcess());
    EXPECT_EQ(EXIT_ANOTHER_INSTANCE, ProbeInNewProcess()) << "a probe that ended must not take the name along";

    // Killed without a chance to clean up: the name must go with the process.
    Kill(&holder);
    EXPECT_EQ(EXIT_ALONE, ProbeInNewProcess());
    RemoveTempFolder(&folder);
}

TEST(IsAlreadyRunning, KeepsTheNameForTheLifeOfTheProcess)
{
    // The first call creates the mutex and keeps its handle; a second call in the same process
    // opens the existing name, as a second process would.
    EXPECT_EQ(0, IsAlreadyRunning());
    EXPECT_EQ(1, IsAlreadyRunning());
    EXPECT_EQ(EXIT_ANOTHER_INSTANCE, ProbeInNewProcess());
}
