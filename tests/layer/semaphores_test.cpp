// Semaphores: the count, its maximum, waits that take one, time-outs, and a waiter woken from another
// thread; and the processors that GetSystemInfo counts, which follow the calling thread's affinity.
#include <atomic>
#include <chrono>
#include <thread>

#include <sched.h>

#include <gtest/gtest.h>

#include "parcella_layer.h"

// Follows one semaphore from creation to closing, then compares the processor count of
// GetSystemInfo with the kernel's affinity mask. Each expectation on the semaphore rests on the
// count that the calls before it left behind, so the steps can't be reordered on their own. The
// processor test asks first on its own thread and then on one that narrows its mask.
TEST(Semaphores, CountMaximumAndWaits)
{
    EXPECT_EQ(nullptr, CreateSemaphoreA(nullptr, 2, 1, nullptr));
    EXPECT_EQ(nullptr, CreateSemaphoreA(nullptr, -1, 1, nullptr));
    EXPECT_EQ(nullptr, CreateSemaphoreA(nullptr, 0, 0, nullptr));
    EXPECT_EQ(nullptr, CreateSemaphoreA(nullptr, 0, 1, "named"));

    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 3, nullptr);
    ASSERT_NE(nullptr, semaphore);
    // The initial count of 1 lets this wait through and drops to 0, so the next wait runs into its
    // 10 ms time-out.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 10));
    LONG previous = -1;
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 3, &previous));
    EXPECT_EQ(0, previous);
    // The count stands at its maximum of 3, so one more is refused. The three waits below, and the
    // time-out after them, show that the refused calls changed nothing.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(ERROR_TOO_MANY_POSTS, GetLastError());
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(semaphore, 0)) << i;
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(semaphore, 0));

    // A waiter on another thread takes what this thread releases.
    std::atomic<int> taken{0};
    std::thread waiter([&] {
        for (int i = 0; i < 2; ++i) {
            if (WaitForSingleObject(semaphore, INFINITE) == WAIT_OBJECT_0)
                taken++;
        }
    });
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, nullptr));
    waiter.join();
    EXPECT_EQ(2, taken.load());
    EXPECT_TRUE(CloseHandle(semaphore));
    EXPECT_EQ(WAIT_FAILED, WaitForSingleObject(semaphore, 0));
}

TEST(SystemInfo, ProcessorsAreThoseTheThreadMayRunOn)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    cpu_set_t allowed;
    ASSERT_EQ(0, sched_getaffinity(0, sizeof(allowed), &allowed));
    EXPECT_EQ((DWORD)CPU_COUNT(&allowed), system.dwNumberOfProcessors);
    EXPECT_EQ(4096u, system.dwPageSize);

    // A thread bound to one processor sees one.
    DWORD seen = 0;
    std::thread bound([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // Pid 0 means the calling thread, so the test's own thread keeps its mask. If the call
        // fails, seen stays 0 and the check below fails.
        if (sched_setaffinity(0, sizeof(one), &one) == 0) {
            SYSTEM_INFO inside;
            GetSystemInfo(&inside);
            seen = inside.dwNumberOfProcessors;
        }
    });
    bound.join();
    EXPECT_EQ(1u, seen);
}
