// The layer's threads and named mutexes: exit codes while running, after ExitThread and after a
// return; the last error per thread; a mutex name seen across processes and gone with a killed holder.
#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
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

// Checks threads, last errors, mutex names and Sleep, with a second process where one can't show
// the behaviour. The program starts itself again through /proc/self/exe, and two environment
// variables turn that copy into a child that opens a mutex name and reports the last error, as its
// exit code or as a byte on a pipe. The thread tests share an object on the test's stack with the
// thread they start, so they wait for that thread before the object goes out of scope.
extern char** environ;

namespace {

// A second process of this test program: before main runs, it opens the named mutex of its
// environment, writes the last error as one byte to standard output and, when asked to hold it,
// waits until it is killed; otherwise it ends with the last error.
int RunChildIfAsked()
{
    const char* action = getenv("LAYER_MUTEX_CHILD");
    const char* name = getenv("LAYER_MUTEX_NAME");
    // An ordinary test run has neither variable set, so the function returns and main goes on to
    // the tests.
    if (action == nullptr || name == nullptr)
        return 0;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    // An exit status and the pipe's single byte both carry 8 bits, so the error is cut to a byte.
    // ERROR_ALREADY_EXISTS is 183 and fits; 255 is set apart for a failed creation.
    unsigned char error = mutex == nullptr ? 255 : static_cast<unsigned char>(GetLastError());
    if (strcmp(action, "hold") == 0) {
        if (write(STDOUT_FILENO, &error, 1) != 1)
            _exit(254);
        // The handle stays open as long as the process lives. pause returns after a handled
        // signal, hence the loop.
        for (;;)
            pause();
    }
    // _exit skips atexit handlers and static destructors, and main with its tests does not start
    // in the child.
    _exit(error);
}
// The initialiser is what runs the child's work ahead of main; the value itself is not read.
[[maybe_unused]] const int childRun = RunChildIfAsked();

// Starts this program again as a child that opens the mutex name; its standard output goes to
// outputFd when that is not -1.
pid_t StartChild(const char* action, const std::string& name, int outputFd)
{
    // The environment array holds pointers into these strings, so they are all in place before the
    // first pointer is taken and live until the spawn is done.
    std::vector<std::string> settings = {std::string("LAYER_MUTEX_CHILD=") + action, "LAYER_MUTEX_NAME=" + name};
    std::vector<char*> environment;
    for (std::string& setting : settings)
        environment.push_back(setting.data());
    // The inherited entries are read at the time of the call, so a child also gets what a test has
    // just changed with setenv, such as XDG_RUNTIME_DIR.
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    environment.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplication happens in the child; the caller keeps its outputFd and has to close it
    // itself.
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    char program[] = "/proc/self/exe";
    char* arguments[] = {program, nullptr};
    pid_t child = -1;
    // posix_spawn returns the error number instead of setting errno, so anything but 0 means that
    // no child was started.
    if (posix_spawn(&child, program, &actions, nullptr, arguments, environment.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

int WaitForChild(pid_t child)
{
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // Exit codes end at 255, so deaths by signal are moved above them: SIGKILL, which is 9, gives
    // 1009.
    return WIFSIGNALED(status) ? 1000 + WTERMSIG(status) : -1;
}

// The last error after this process opens the name, or 255 when no handle came back.
int OpenInChild(const std::string& name)
{
    pid_t child = StartChild("open", name, -1);
    // A child that could not be started gives -1, which matches none of the expected error codes.
    return child < 0 ? -1 : WaitForChild(child);
}

std::string UniqueName(const char* base)
{
    // The process id keeps test runs at the same time from meeting in one name. A child gets the
    // finished name through its environment, so its own id plays no part.
    return std::string("LayerTest-") + base + "-" + std::to_string(getpid());
}

// Holds a thread inside its routine while the test looks at it: the thread sets ran, the test sets
// open. The two plain fields need no atomics, because code is set before the thread is created and
// destroyed is read after the wait for its end.
struct Gate {
    std::atomic<int> open{0};
    std::atomic<int> ran{0};
    DWORD code = 0;
    int destroyed = 0;
};

void WaitAtGate(Gate* gate)
{
    gate->ran = 1;
    while (gate->open.load() == 0)
        Sleep(1);
}

// Adds one to the gate's count when its stack frame is destroyed, which makes the unwinding
// visible to the test.
struct Witness {
    Gate* gate;
    ~Witness()
    {
        gate->destroyed++;
    }
};

DWORD WINAPI ReturnsItsCode(LPVOID parameter)
{
    Gate* gate = static_cast<Gate*>(parameter);
    WaitAtGate(gate);
    return gate->code;
}

void ExitFromInside(Gate* gate)
{
    Witness witness{gate};
    ExitThread(gate->code);
}

// Puts a second frame with a Witness above the one that calls ExitThread, so a full unwinding
// counts 2 and not 1.
void CallExitFromInside(Gate* gate)
{
    Witness witness{gate};
    ExitFromInside(gate);
}

// The exit code has to come from ExitThread: the value returned at the end differs from the code
// of every case, so it would show.
DWORD WINAPI ExitsWithItsCode(LPVOID parameter)
{
    Gate* gate = static_cast<Gate*>(parameter);
    WaitAtGate(gate);
    CallExitFromInside(gate);
    return 12345;  // never reached
}

TEST(Threads, ExitCodeIsStillActiveUntilTheThreadHasEnded)
{
    struct Case {
        LPTHREAD_START_ROUTINE routine;
        DWORD code;
        int destroyed;
    };
    // ReturnsItsCode has no Witness on its stack, hence 0 destroyed. The code 0 must still be told
    // apart from a running thread, and 0xFFFFFFFE must come back with all its 32 bits.
    const Case cases[] = {
        {ReturnsItsCode, 7, 0},
        {ReturnsItsCode, 0, 0},
        {ExitsWithItsCode, 42, 2},
        {ExitsWithItsCode, 0, 2},
        {ExitsWithItsCode, 0xFFFFFFFEu, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Gate gate;
        gate.code = c.code;
        DWORD id = 0;
        HANDLE thread = CreateThread(nullptr, 0, c.routine, &gate, 0, &id);
        ASSERT_NE(nullptr, thread);
        ASSERT_NE(INVALID_HANDLE_VALUE, thread);
        EXPECT_NE(0u, id);
        EXPECT_NE(GetCurrentThreadId(), id);
        // Once ran is set, the thread is inside its routine and stays there until the gate opens,
        // so the checks below surely meet a running thread.
        while (gate.ran.load() == 0)
            Sleep(0);
        DWORD exitCode = 0;
        EXPECT_EQ(TRUE, GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), exitCode);
        EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(thread, 10));

        gate.open = 1;
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
        EXPECT_EQ(TRUE, GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(c.code, exitCode);
        // ExitThread unwinds the thread's stack: every frame's locals are destroyed.
        EXPECT_EQ(c.destroyed, gate.destroyed);
        // The handle outlives the thread until it is closed.
        Sleep(5);
        EXPECT_EQ(TRUE, GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(c.code, exitCode);
        EXPECT_EQ(TRUE, CloseHandle(thread));
        EXPECT_EQ(FALSE, GetExitCodeThread(thread, &exitCode));
        EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    }
}

// Filled by the probing thread and read by the test after waiting for its end, so it needs no
// lock.
struct IdProbe {
    DWORD seenId = 0;
    DWORD errorBefore = 0;
    DWORD errorAfter = 0;
};

DWORD WINAPI ProbeThread(LPVOID parameter)
{
    IdProbe* probe = static_cast<IdProbe*>(parameter);
    probe->seenId = GetCurrentThreadId();
    probe->errorBefore = GetLastError();
    SetLastError(222);
    probe->errorAfter = GetLastError();
    return 0;
}

TEST(Threads, LastErrorAndIdBelongToEachThread)
{
    SetLastError(111);
    IdProbe probe;
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, ProbeThread, &probe, 0, &id);
    ASSERT_NE(nullptr, thread);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread, INFINITE));
    CloseHandle(thread);
    EXPECT_EQ(id, probe.seenId);
    // The new thread begins with 0, not with the 111 its creator had set.
    EXPECT_EQ(0u, probe.errorBefore);
    EXPECT_EQ(222u, probe.errorAfter);
    SetLastError(111);
    EXPECT_EQ(111u, GetLastError());
}

// A file handle is valid but of the wrong kind, so the thread calls must refuse it by what it
// refers to.
TEST(Threads, WaitingOnAFileHandleFails)
{
    TempFolder folder;
    MakeTempFolder(&folder);
    HANDLE file = CreateFileA(JoinPath(folder.path, "f").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD exitCode = 0;
    EXPECT_EQ(FALSE, GetExitCodeThread(file, &exitCode));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), GetLastError());
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(file, 0));
    CloseHandle(file);
    RemoveTempFolder(&folder);
}

TEST(NamedMutex, SecondOpenInThisProcessFindsTheName)
{
    UsePrivateHome();
    std::string name = UniqueName("local");
    HANDLE first = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(0u, GetLastError());
    HANDLE second = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(nullptr, second);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // Names are case-sensitive, as on Windows.
    HANDLE other = CreateMutexA(nullptr, FALSE, (name + "X").c_str());
    ASSERT_NE(nullptr, other);
    EXPECT_EQ(0u, GetLastError());
    EXPECT_EQ(TRUE, CloseHandle(other));

    // The name lasts as long as one handle to it is open: with second still there the child finds
    // it, and after the last close the child creates it anew and reports 0.
    EXPECT_EQ(TRUE, CloseHandle(first));
    EXPECT_EQ(static_cast<int>(ERROR_ALREADY_EXISTS), OpenInChild(name));
    EXPECT_EQ(TRUE, CloseHandle(second));
    EXPECT_EQ(0, OpenInChild(name));
}

TEST(NamedMutex, NameHeldByAnotherProcessIsGoneWhenItIsKilled)
{
    UsePrivateHome();
    std::string name = UniqueName("killed");
    int pipeFds[2];
    ASSERT_EQ(0, pipe(pipeFds));
    pid_t holder = StartChild("hold", name, pipeFds[1]);
    // The child has its own copy of the write end. If this one stayed open, a child that died
    // without writing would leave the read below waiting for good instead of at end of file.
    close(pipeFds[1]);
    ASSERT_GT(holder, 0);
    unsigned char holderError = 99;
    ssize_t got;
    // The byte arrives after the child has opened the mutex, so from here on the name is known to
    // be held.
    do
        got = read(pipeFds[0], &holderError, 1);
    while (got < 0 && errno == EINTR);
    close(pipeFds[0]);
    ASSERT_EQ(1, got);
    EXPECT_EQ(0, holderError);

    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(nullptr, mine);
    EXPECT_EQ(static_cast<DWORD>(ERROR_ALREADY_EXISTS), GetLastError());
    // This handle has to go first, or the name would outlive the killed holder through this
    // process.
    CloseHandle(mine);

    ASSERT_EQ(0, kill(holder, SIGKILL));
    // Waiting for the child makes sure that it has ended, and its handles with it, before the name
    // is tried again.
    EXPECT_EQ(1000 + SIGKILL, WaitForChild(holder));
    HANDLE after = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(nullptr, after);
    EXPECT_EQ(0u, GetLastError());
    CloseHandle(after);
}

TEST(NamedMutex, NamesStayInsideTheMutexFolder)
{
    UsePrivateHome();
    std::string escape = "parcella-escape-" + std::to_string(getpid());
    // The names try to climb out of the folder, start at the root or contain a slash. The pair a/b
    // and a%2Fb would fall together if a slash were written as %2F and a percent sign left as it
    // is.
    const std::string names[] = {"../../" + escape, "/tmp/" + escape, "a/b" + escape, "a%2Fb" + escape, ".." + escape};
    // The handles stay open until the end, so a name that shared a file with an earlier one would
    // report ERROR_ALREADY_EXISTS.
    std::vector<HANDLE> handles;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
        ASSERT_NE(nullptr, mutex);
        // Distinct names never meet in one file.
        EXPECT_EQ(0u, GetLastError());
        handles.push_back(mutex);
    }
    struct stat status;
    EXPECT_NE(0, stat(("/tmp/" + escape).c_str(), &status));
    EXPECT_NE(0, stat(("/" + escape).c_str(), &status));
    for (HANDLE mutex : handles)
        CloseHandle(mutex);
}

// Names live in the session's runtime folder: a process of another session (another runtime folder)
// does not see them; one of the same session does.
TEST(NamedMutex, NamesBelongToTheSessionsRuntimeFolder)
{
    TempFolder mine;
    TempFolder other;
    MakeTempFolder(&mine);
    MakeTempFolder(&other);
    const char* before = getenv("XDG_RUNTIME_DIR");
    // Copied because a later setenv may invalidate the text that getenv points to; before itself
    // is then only compared with null.
    std::string saved = before == nullptr ? "" : before;
    setenv("XDG_RUNTIME_DIR", mine.path.c_str(), 1);
    std::string name = UniqueName("session");
    HANDLE held = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(nullptr, held);
    struct stat status;
    EXPECT_EQ(0, stat((mine.path + "/parcella").c_str(), &status));

    EXPECT_EQ(static_cast<int>(ERROR_ALREADY_EXISTS), OpenInChild(name));
    // The mutex is still held here, so the child's 0 comes from the other folder alone.
    setenv("XDG_RUNTIME_DIR", other.path.c_str(), 1);
    EXPECT_EQ(0, OpenInChild(name));

    CloseHandle(held);
    if (before == nullptr)
        unsetenv("XDG_RUNTIME_DIR");
    else
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    RemoveTempFolder(&mine);
    RemoveTempFolder(&other);
}

TEST(Sleeping, SleepWaitsAtLeastItsTime)
{
    // The steady clock does not jump when the system time is set.
    auto start = std::chrono::steady_clock::now();
    Sleep(30);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
    Sleep(0);
}

}  // namespace
