// Messages sent from other threads on their way to the window's thread and back: many senders to one
// window, sent against posted messages, two threads on one processor, a window or thread that goes
// while a send waits for it, and what a sender has found out about a target once it has changed.
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <string>

#include "window_test_support.h"

namespace {

const bool automationOn = (LayerEnableAutomation(), true);

const int BAR = 1005;
const UINT WM_TAKE = WM_APP + 10;    // sent; answered with wParam * 3 + 1
const UINT WM_POSTED = WM_APP + 11;  // posted in between
const UINT WM_LAST = WM_APP + 12;    // posted once everything else has been sent
const UINT WM_REMAKE_BAR = WM_APP + 13;
const UINT WM_REMOVE_BAR = WM_APP + 14;
const UINT WM_GO_ON = WM_APP + 15;

LRESULT AnswerFor(WPARAM wParam)
{
    return (LRESULT)(wParam * 3 + 1);
}

// A pause longer than a waiter watches its queue before it sleeps in the kernel.
void PauseBeyondTheSpin()
{
    std::this_thread::sleep_for(std::chrono::microseconds(500));
}

// What the whole process has used of the processors so far.
double ProcessorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

void BusyWait(std::chrono::microseconds time)
{
    auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end) {
    }
}

// What the window's procedure saw, on the window's thread.
struct Handled {
    DWORD ownerThread;
    int elsewhere;                           // messages handled on another thread
    std::vector<std::vector<int>> bySender;  // WM_TAKE: the numbers, sender by sender
    std::vector<std::pair<UINT, int>> all;   // every message, in the order handled
};

Handled* handled;

INT_PTR CALLBACK RecordingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        return TRUE;
    case WM_TAKE: {
        if (GetCurrentThreadId() != handled->ownerThread)
            ++handled->elsewhere;
        int number = (int)(wParam & 0xFFFF);
        handled->bySender[wParam >> 16].push_back(number);
        handled->all.push_back({message, number});
        // Now and then the window's thread is slow, so that its senders sleep in their wait.
        if (number % 500 == 499)
            PauseBeyondTheSpin();
        return AnswerFor(wParam);
    }
    case WM_POSTED:
    case WM_LAST:
        handled->all.push_back({message, (int)wParam});
        return TRUE;
    case WM_REMAKE_BAR:
    case WM_REMOVE_BAR:
        DestroyWindow(GetDlgItem(dialog, BAR));
        if (message == WM_REMAKE_BAR)
            CreateWindowExA(0, PROGRESS_CLASSA, "", CHILD, 0, 0, 50, 10, dialog, (HWND)BAR, nullptr, nullptr);
        return TRUE;
    case WM_TEST_END:
        EndDialog(dialog, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

TEST(SentMessages, ManySendersToOneWindowAreEachAnsweredInTheirOwnOrderOnTheWindowsThread)
{
    const int SENDERS = 8;
    const int SENDS = 3000;
    Handled seen = {GetCurrentThreadId(), 0, std::vector<std::vector<int>>(SENDERS), {}};
    handled = &seen;
    std::atomic<int> wrongAnswers{0};
    RunDialogWithUser(PROGRESS_DIALOG, RecordingProc, 0, "", [&](HWND dialog) {
        std::vector<std::thread> senders;
        for (int sender = 0; sender < SENDERS; ++sender) {
            senders.emplace_back([&, sender] {
                for (int i = 0; i < SENDS; ++i) {
                    WPARAM tagged = ((WPARAM)sender << 16) | (WPARAM)i;
                    if (SendMessageA(dialog, WM_TAKE, tagged, 0) != AnswerFor(tagged))
                        ++wrongAnswers;
                }
            });
        }
        for (std::thread& sender : senders)
            sender.join();
    });

    EXPECT_EQ(wrongAnswers.load(), 0) << "every sender gets the answer to its own message";
    EXPECT_EQ(seen.elsewhere, 0);
    for (int sender = 0; sender < SENDERS; ++sender) {
        ASSERT_EQ(seen.bySender[sender].size(), (size_t)SENDS) << "sender " << sender;
        for (int i = 0; i < SENDS; ++i)
            ASSERT_EQ(seen.bySender[sender][i], i) << "sender " << sender;
    }
}

// As a worker does: posts and sends mixed, the last post after the last send. The sender pauses now
// and then, so that the window's thread sleeps in its wait and is woken by either kind.
TEST(SentMessages, PostedMessagesKeepTheirOrderAndComeAfterTheSendsBeforeThem)
{
    const int ROUNDS = 3000;
    Handled seen = {GetCurrentThreadId(), 0, std::vector<std::vector<int>>(1), {}};
    handled = &seen;
    RunDialogWithUser(PROGRESS_DIALOG, RecordingProc, 0, "", [&](HWND dialog) {
        for (int i = 0; i < ROUNDS; ++i) {
            PostMessageA(dialog, WM_POSTED, (WPARAM)i, 0);
            SendMessageA(dialog, WM_TAKE, (WPARAM)i, 0);
            if (i % 300 == 299)
                PauseBeyondTheSpin();
        }
        PostMessageA(dialog, WM_LAST, 0, 0);
    });

    ASSERT_EQ(seen.all.size(), (size_t)(2 * ROUNDS + 1));
    EXPECT_EQ(seen.all.back(), (std::pair<UINT, int>{WM_LAST, 0})) << "last of all";
    int nextPosted = 0;
    int nextSent = 0;
    for (const auto& [message, number] : seen.all) {
        if (message == WM_POSTED) {
            ASSERT_EQ(number, nextPosted++) << "posted messages in the order posted";
            ASSERT_LE(number, nextSent) << "the send before it was handled first";
        } else if (message == WM_TAKE) {
            ASSERT_EQ(number, nextSent++);
        }
    }
}

// Both threads on one processor, as under a container's or taskset's limit: a waiter that watched
// for the other thread there would keep it from running until its watch ran out, 0.2 ms of processor
// time a wait and two waits a send (over 4 s for these), instead of handing the processor over. The
// processor time is what counts: another program's threads on that processor lengthen the wait but
// not what this process uses.
TEST(SentMessages, SendsBetweenTwoThreadsOnOneProcessorHandTheProcessorOver)
{
    const int SENDS = 10000;
    cpu_set_t before;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof before, &before), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);

    Handled seen = {GetCurrentThreadId(), 0, std::vector<std::vector<int>>(1), {}};
    handled = &seen;
    double used = 0;
    RunDialogWithUser(PROGRESS_DIALOG, RecordingProc, 0, "", [&](HWND dialog) {
        pthread_setaffinity_np(pthread_self(), sizeof one, &one);
        double start = ProcessorSeconds();
        for (int i = 0; i < SENDS; ++i)
            SendMessageA(dialog, WM_TAKE, (WPARAM)(i % 400), 0);
        used = ProcessorSeconds() - start;
    });
    pthread_setaffinity_np(pthread_self(), sizeof before, &before);

    EXPECT_EQ(seen.bySender[0].size(), (size_t)SENDS);
    EXPECT_LT(used, 1.0) << "seconds of processor time for " << SENDS << " sends on one processor";
}

// The bar that the dialog makes anew, or removes, on its own thread: a sender's next send to the
// item finds what is there now, and a send to the old bar fails.
TEST(SentMessages, ASenderFindsTheDialogsItemsAsTheyAreNow)
{
    Handled seen = {GetCurrentThreadId(), 0, std::vector<std::vector<int>>(1), {}};
    handled = &seen;
    RunDialogWithUser(PROGRESS_DIALOG, RecordingProc, 0, "", [&](HWND dialog) {
        HWND oldBar = GetDlgItem(dialog, BAR);
        EXPECT_EQ(SendDlgItemMessageA(dialog, BAR, PBM_SETPOS, 70, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, BAR, PBM_GETPOS, 0, 0), 70);
        EXPECT_EQ(SendMessageA(oldBar, PBM_GETPOS, 0, 0), 70);

        SendMessageA(dialog, WM_REMAKE_BAR, 0, 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, BAR, PBM_GETPOS, 0, 0), 0) << "the new bar";
        EXPECT_NE(GetDlgItem(dialog, BAR), oldBar);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(SendMessageA(oldBar, PBM_GETPOS, 0, 0), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);

        SendMessageA(dialog, WM_REMOVE_BAR, 0, 0);
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(SendDlgItemMessageA(dialog, BAR, PBM_SETPOS, 5, 0), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    });
}

// A window's thread answers one send, then stops looking at its queue; while the second send is on
// its way, the window is destroyed or its thread ends. The sender gets 0 either way, at once and not
// when (if ever) the thread looks again; the window never sees the second message. The delay before
// the window goes varies, so that it goes before, while and after the message comes.
enum WindowEnd { DESTROYED, THREAD_ENDS };

struct GoneCase {
    const char* what;
    WindowEnd end;
};

TEST(SentMessages, ASendToAWindowThatGoesMeanwhileIsAnswered0)
{
    Watchdog watchdog(120);
    const GoneCase cases[] = {
        {"the window is destroyed", DESTROYED},
        {"the window's thread ends", THREAD_ENDS},
    };
    const int delays[] = {0, 1, 2, 5, 10, 20, 50, 100};
    for (const GoneCase& c : cases) {
        int notZero = 0;
        int late = 0;
        for (int round = 0; round < 240; ++round) {
            std::atomic<HWND> made{nullptr};
            std::atomic<bool> stopped{false};
            std::atomic<bool> answered{false};
            std::chrono::microseconds delay(delays[round % 8]);
            std::thread owner([&] {
                HWND bar =
                    CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 50, 10, nullptr, nullptr, nullptr, nullptr);
                made.store(bar);
                MSG message;
                while (GetMessageA(&message, nullptr, 0, 0) && message.message != WM_GO_ON) {
                }
                stopped.store(true);
                BusyWait(delay);
                if (c.end == DESTROYED) {
                    DestroyWindow(bar);
                    // Does not look at its queue until the sender has its answer.
                    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                    while (!answered.load() && std::chrono::steady_clock::now() < deadline) {
                    }
                }
            });
            while (made.load() == nullptr) {
            }
            HWND bar = made.load();
            EXPECT_EQ(SendMessageA(bar, PBM_SETPOS, 5, 0), 0) << "the first send is answered";
            PostMessageA(bar, WM_GO_ON, 0, 0);
            while (!stopped.load()) {
            }
            auto sent = std::chrono::steady_clock::now();
            if (SendMessageA(bar, PBM_SETPOS, 7, 0) != 0)
                ++notZero;
            if (std::chrono::steady_clock::now() - sent > std::chrono::seconds(2))
                ++late;
            answered.store(true);
            owner.join();
            EXPECT_FALSE(IsWindow(bar));
        }
        EXPECT_EQ(notZero, 0) << c.what;
        EXPECT_EQ(late, 0) << c.what << ": the sender waited for the window's thread";
    }
}

// A thread that ends leaves its queue to a later thread. A send to a window of the thread that ended
// fails at once, also for a sender that sent there before, and reaches nothing of the new thread.
TEST(SentMessages, ASendToAWindowOfAThreadThatEndedFailsAndReachesNoOtherThread)
{
    Watchdog watchdog(60);
    auto ownAndAnswer = [](std::atomic<HWND>* made, std::atomic<int>* taken) {
        HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", WS_POPUP, 0, 0, 50, 10, nullptr, nullptr, nullptr, nullptr);
        made->store(bar);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) && message.message != WM_GO_ON) {
        }
        *taken = (int)SendMessageA(bar, PBM_GETPOS, 0, 0);
    };
    for (int round = 0; round < 50; ++round) {
        std::atomic<HWND> firstBar{nullptr};
        std::atomic<int> firstTaken{-1};
        std::thread first(ownAndAnswer, &firstBar, &firstTaken);
        while (firstBar.load() == nullptr) {
        }
        EXPECT_EQ(SendMessageA(firstBar.load(), PBM_SETPOS, 10, 0), 0);
        PostMessageA(firstBar.load(), WM_GO_ON, 0, 0);
        first.join();
        EXPECT_EQ(firstTaken.load(), 10);

        std::atomic<HWND> secondBar{nullptr};
        std::atomic<int> secondTaken{-1};
        std::thread second(ownAndAnswer, &secondBar, &secondTaken);
        while (secondBar.load() == nullptr) {
        }
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(SendMessageA(firstBar.load(), PBM_SETPOS, 20, 0), 0);
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
        EXPECT_EQ(SendMessageA(secondBar.load(), PBM_SETPOS, 30, 0), 0);
        PostMessageA(secondBar.load(), WM_GO_ON, 0, 0);
        second.join();
        EXPECT_EQ(secondTaken.load(), 30) << "the new thread's bar got only its own message";
    }
}

}  // namespace
