// Threads: CreateThread on pthreads, ExitThread, exit codes, waiting, and thread ids. A thread's state
// lives as long as either its handle or the thread itself, so a handle stays valid after the thread
// ended until it is closed. ExitThread is pthread_exit: its unwinding destroys the locals of every
// frame on the way out, and the exit code it left is taken up at the bottom of the thread.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <limits.h>
#include <pthread.h>

#include "layer/core/error_codes.h"
#include "layer/core/handle_table.h"
#include "layer/core/process_end.h"
#include "object_wait.h"
#include "semaphore_state.h"

struct ThreadState {
    LPTHREAD_START_ROUTINE routine = nullptr;
    LPVOID parameter = nullptr;
    DWORD id = 0;
    std::mutex lock;
    std::condition_variable endedSignal;
    uint8_t ended = 0;
    DWORD exitCode = STILL_ACTIVE;
};

namespace {

std::atomic<DWORD> lastThreadId{0};
thread_local DWORD currentThreadId = 0;
thread_local DWORD pendingExitCode = 0;

DWORD NextThreadId()
{
    DWORD id = ++lastThreadId;
    while (id == 0)
        id = ++lastThreadId;
    return id;
}

void MarkEnded(ThreadState* state, DWORD exitCode)
{
    {
        std::lock_guard<std::mutex> guard(state->lock);
        state->exitCode = exitCode;
        state->ended = 1;
    }
    state->endedSignal.notify_all();
}

// Marks the thread ended when RunThread is left, by a return or by ExitThread's unwinding.
struct EndOfThread {
    ThreadState* state;
    uint8_t returned = 0;
    DWORD returnedCode = 0;
    ~EndOfThread()
    {
        ProgramThreadEnds();
        MarkEnded(state, returned == 1 ? returnedCode : pendingExitCode);
    }
};

void* RunThread(void* argument)
{
    std::shared_ptr<ThreadState> state(std::move(*static_cast<std::shared_ptr<ThreadState>*>(argument)));
    delete static_cast<std::shared_ptr<ThreadState>*>(argument);
    currentThreadId = state->id;
    ProgramThreadBegins(state->id);
    EndOfThread end{state.get()};
    end.returnedCode = state->routine(state->parameter);
    end.returned = 1;
    return nullptr;
}

}  // namespace

HANDLE CreateThread(LPSECURITY_ATTRIBUTES threadAttributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId)
{
    (void)threadAttributes;
    if (startAddress == nullptr || creationFlags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto state = std::make_shared<ThreadState>();
    state->routine = startAddress;
    state->parameter = parameter;
    state->id = NextThreadId();

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0) {
        SIZE_T least = static_cast<SIZE_T>(PTHREAD_STACK_MIN);
        pthread_attr_setstacksize(&attributes, stackSize < least ? least : stackSize);
    }

    auto record = std::make_shared<HandleRecord>();
    record->kind = HandleKind::Thread;
    record->thread = state;
    auto* handOver = new std::shared_ptr<ThreadState>(state);
    pthread_t thread;
    int error = pthread_create(&thread, &attributes, RunThread, handOver);
    pthread_attr_destroy(&attributes);
    if (error != 0) {
        delete handOver;
        SetLastError(error == EAGAIN ? ERROR_NOT_ENOUGH_MEMORY : ErrorFromErrno(error, ERROR_GEN_FAILURE));
        return nullptr;
    }
    if (threadId != nullptr)
        *threadId = state->id;
    return InsertHandle(std::move(record));
}

void ExitThread(DWORD exitCode)
{
    pendingExitCode = exitCode;
    pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(thread, HandleKind::Thread);
    if (!record)
        return FALSE;
    if (exitCode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(record->thread->lock);
    *exitCode = record->thread->exitCode;
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    std::shared_ptr<HandleRecord> record = LookupAnyHandle(object);
    if (record && record->kind == HandleKind::Semaphore)
        return WaitForSemaphore(record->semaphore.get(), milliseconds);
    if (!record || record->kind != HandleKind::Thread) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    ThreadState* state = record->thread.get();
    std::unique_lock<std::mutex> guard(state->lock);
    auto hasEnded = [state] { return state->ended == 1; };
    if (WaitForCondition(&state->endedSignal, &guard, milliseconds, hasEnded))
        return WAIT_OBJECT_0;
    return WAIT_TIMEOUT;
}

DWORD GetCurrentThreadId(void)
{
    if (currentThreadId == 0)
        currentThreadId = NextThreadId();
    return currentThreadId;
}
