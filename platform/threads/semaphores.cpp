// Unnamed semaphores: a count under a lock, and waiters woken as it is raised.
#include <chrono>
#include <memory>

#include "layer/core/handle_table.h"
#include "object_wait.h"
#include "semaphore_state.h"

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES semaphoreAttributes, LONG initialCount, LONG maximumCount, LPCSTR name)
{
    (void)semaphoreAttributes;
    if (name != nullptr) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_shared<HandleRecord>();
    record->kind = HandleKind::Semaphore;
    record->semaphore = std::make_shared<SemaphoreState>();
    record->semaphore->count = initialCount;
    record->semaphore->maximum = maximumCount;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(record));
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount)
{
    std::shared_ptr<HandleRecord> record = LookupHandle(semaphore, HandleKind::Semaphore);
    if (!record)
        return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SemaphoreState* state = record->semaphore.get();
    {
        std::lock_guard<std::mutex> guard(state->lock);
        if (releaseCount > state->maximum - state->count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previousCount != nullptr)
            *previousCount = state->count;
        state->count += releaseCount;
    }
    if (releaseCount == 1)
        state->raised.notify_one();
    else
        state->raised.notify_all();
    return TRUE;
}

DWORD WaitForSemaphore(SemaphoreState* state, DWORD milliseconds)
{
    std::unique_lock<std::mutex> guard(state->lock);
    auto raised = [state] { return state->count > 0; };
    if (!WaitForCondition(&state->raised, &guard, milliseconds, raised))
        return WAIT_TIMEOUT;
    state->count -= 1;
    return WAIT_OBJECT_0;
}
