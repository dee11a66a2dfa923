// The message core: messages sent from another thread are handled on the window's own thread and
// answered only then, posted messages queue, controls keep their state, and two threads that send
// to each other do not deadlock.
#include <atomic>
#include <cstring>
#include <string>

#include "window_test_support.h"

namespace {

const bool automationOn = (LayerEnableAutomation(), true);

const int BAR = 1005;
const int STATUS = 1006;
const UINT WM_WORKER_FINISHED = WM_APP + 1;
// Answered with the id of the thread on which the dialog procedure handles it.
const UINT WM_WHICH_THREAD = WM_APP + 2;

// What the worker saw and what the window read back at the end.
struct ReportRun {
    // This and the number of reports are set before the dialog starts and not changed afterwards.
    DWORD mainThread;
    int reports;
    LRESULT firstRange;
    // The three vectors get one entry per report, written by the worker alone. The test reads them
    // after the worker was joined, so they need no lock.
    std::vector<LRESULT> previousPositions;
    std::vector<std::string> statusSeenAfterSend;
    std::vector<DWORD> handlingThreads;
    LRESULT finalPosition;
    std::string finalStatus;
    std::string finalTitle;
    std::thread worker;
};

ReportRun* reportRun;

// Runs on the worker thread and makes each report through blocking calls, so what it reads back in
// a round must already show that round's change. It touches the window through messages and text
// calls and leaves ending the dialog to the window's own thread.
void ReportingWorker(HWND window)
{
    for (int i = 0; i < reportRun->reports; ++i) {
        // The answer is the position before this call: report 7 sets 70 and gets 60.
        reportRun->previousPositions.push_back(SendDlgItemMessageA(window, BAR, PBM_SETPOS, (WPARAM)(i * 10), 0));
        std::string status = std::to_string(i) + " von " + std::to_string(reportRun->reports);
        // The string lives for this round of the loop. Passing its pointer is fine because the
        // send waits until the text was taken; a posted message could find it gone.
        SendDlgItemMessageA(window, STATUS, WM_SETTEXT, 0, (LPARAM)status.c_str());
        // The send has returned, so the text is in place already.
        reportRun->statusSeenAfterSend.push_back(LayerWindowText(GetDlgItem(window, STATUS)));
        SetWindowTextA(window, ("Parcella - " + std::to_string(i)).c_str());
        reportRun->handlingThreads.push_back((DWORD)SendMessageA(window, WM_WHICH_THREAD, 0, 0));
    }
    // Must be a post, as the handler joins this thread and a send would wait for that handler.
    PostMessageA(window, WM_WORKER_FINISHED, 0, 0);
}

INT_PTR CALLBACK ReportingProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // The range has to be set before the worker starts. With the initial 0 .. 100, report 11
        // would be clamped from 110 to 100, and report 12 would get 100 as the previous position
        // instead of 110.
        reportRun->firstRange = SendDlgItemMessageA(window, BAR, PBM_SETRANGE, 0, MAKELPARAM(0, 10000));
        reportRun->worker = std::thread(ReportingWorker, window);
        return TRUE;
    case WM_WHICH_THREAD:
        // The sender expects this very value as the answer of its SendMessageA.
        return (INT_PTR)GetCurrentThreadId();
    case WM_WORKER_FINISHED: {
        // Joined before the reading, so the values below are those of the last report.
        reportRun->worker.join();
        reportRun->finalPosition = SendDlgItemMessageA(window, BAR, PBM_GETPOS, 0, 0);
        char text[64];
        GetDlgItemTextA(window, STATUS, text, sizeof text);
        reportRun->finalStatus = text;
        GetWindowTextA(window, text, sizeof text);
        reportRun->finalTitle = text;
        EndDialog(window, 0);
        return TRUE;
    }
    case WM_TEST_END:
        EndDialog(window, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

TEST(MessageCore, ReportsFromAWorkerAreHandledOnTheWindowsThreadBeforeTheSendReturns)
{
    Watchdog watchdog(60);
    ReportRun run;
    run.mainThread = GetCurrentThreadId();
    run.reports = 500;
    reportRun = &run;

    // Blocks until the worker's last message ends the dialog, so the results in run are complete
    // on the next line.
    INT_PTR result =
        DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCE(PROGRESS_DIALOG), nullptr, ReportingProc, 0);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(run.firstRange, MAKELPARAM(0, 100)) << "a new bar has the range 0 .. 100";
    ASSERT_EQ(run.previousPositions.size(), 500u);
    for (int i = 0; i < 500; ++i) {
        // ASSERT rather than EXPECT stops at the first wrong report instead of listing hundreds
        // that follow from it.
        ASSERT_EQ(run.previousPositions[i], i == 0 ? 0 : (i - 1) * 10) << "report " << i;
        ASSERT_EQ(run.statusSeenAfterSend[i], std::to_string(i) + " von 500") << "report " << i;
        ASSERT_EQ(run.handlingThreads[i], run.mainThread) << "report " << i;
    }
    // The last report is number 499, so 499 * 10, well inside the range of 10000.
    EXPECT_EQ(run.finalPosition, 4990);
    EXPECT_EQ(run.finalStatus, "499 von 500");
    EXPECT_EQ(run.finalTitle, "Parcella - 499");
}

// One message and its answer. The rows share a single bar and run in order, so an answer can
// depend on the rows before it; moving or dropping a row changes what later ones must expect.
struct ControlCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT expected;
};

TEST(MessageCore, ProgressBarAnswersPreviousRangeAndPositionAndClamps)
{
    HWND owner = CreateWindowExA(0, WC_DIALOG, "owner", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    // For a child window the menu parameter carries the control's id, hence the cast of a number
    // to a handle.
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", CHILD, 0, 0, 50, 10, owner, (HWND)BAR, nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // A range is answered with the lower end in the low word and the upper in the high word: 0x64
    // is 100 and 0x2710 is 10000. The position goes from 6666 to 20000, clamped to 10000, then to
    // -5, clamped to 0, and the range 10 .. 20 lifts it to 10. The -5 travels in an unsigned
    // WPARAM and must be read as signed.
    const ControlCase cases[] = {
        {"new lower end", PBM_GETRANGE, TRUE, 0, 0},
        {"new upper end", PBM_GETRANGE, FALSE, 0, 100},
        {"first range answers 0 .. 100", PBM_SETRANGE, 0, MAKELPARAM(0, 10000), 0x00640000},
        {"second range answers 0 .. 10000", PBM_SETRANGE, 0, MAKELPARAM(0, 10000), 0x27100000},
        {"first position answers 0", PBM_SETPOS, 6666, 0, 0},
        {"next answers the previous", PBM_SETPOS, 20000, 0, 6666},
        {"beyond the range is clamped", PBM_GETPOS, 0, 0, 10000},
        {"below the range", PBM_SETPOS, (WPARAM)-5, 0, 10000},
        {"is clamped to the lower end", PBM_GETPOS, 0, 0, 0},
        {"a smaller range", PBM_SETRANGE, 0, MAKELPARAM(10, 20), 0x27100000},
        {"pulls the position in", PBM_GETPOS, 0, 0, 10},
    };
    for (const ControlCase& c : cases)
        EXPECT_EQ(SendMessageA(bar, c.message, c.wParam, c.lParam), c.expected) << c.what;
    DestroyWindow(owner);
}

// The lengths hold for literals compiled to one byte per character. In UTF-8 "Größe" would take 7
// bytes, and "Grö" with its zero would not fit into 4.
TEST(MessageCore, TextsAreKeptAndCutToTheCallersBuffer)
{
    HWND owner = CreateWindowExA(0, WC_DIALOG, "owner", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    // Written in lower case on purpose of the check: class names are compared without regard to
    // case.
    HWND status = CreateWindowExA(0, "static", "", CHILD, 0, 0, 50, 10, owner, (HWND)STATUS, nullptr, nullptr);
    ASSERT_EQ(GetDlgItem(owner, STATUS), status);
    EXPECT_EQ(GetDlgCtrlID(status), STATUS);
    EXPECT_EQ(GetParent(status), owner);
    EXPECT_TRUE(SetDlgItemTextA(owner, STATUS, "Größe"));
    EXPECT_EQ(GetWindowTextLengthA(status), 5);

    char buffer[8];
    // Filled with a letter, so a terminating zero found later was written by the call.
    memset(buffer, 'x', sizeof buffer);
    // The size passed in counts the terminating zero, the returned length does not.
    EXPECT_EQ(GetWindowTextA(status, buffer, 4), 3) << "three characters and the zero fit";
    EXPECT_STREQ(buffer, "Grö");
    EXPECT_EQ(GetDlgItemTextA(owner, STATUS, buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "Größe");
    // The buffer still holds the text of the call before, so the empty string below proves that a
    // failed read clears it.
    EXPECT_EQ(GetDlgItemTextA(owner, 4711, buffer, sizeof buffer), 0u) << "no such control";
    EXPECT_STREQ(buffer, "");
    DestroyWindow(owner);
}

TEST(MessageCore, MessagesForADestroyedWindowFail)
{
    HWND window = CreateWindowExA(0, WC_DIALOG, "doomed", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    HWND bar = CreateWindowExA(0, PROGRESS_CLASSA, "", CHILD, 0, 0, 50, 10, window, (HWND)BAR, nullptr, nullptr);
    // Only the owner thread may destroy a window.
    std::thread other([&] { EXPECT_FALSE(DestroyWindow(window)); });
    other.join();
    ASSERT_TRUE(IsWindow(window));

    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(bar)) << "children go with their parent";
    // The stale handles must make these calls fail at once; a send that waited for an owner to
    // answer would hang here.
    EXPECT_EQ(SendMessageA(bar, PBM_SETRANGE, 0, MAKELPARAM(0, 10000)), 0);
    EXPECT_EQ(SendDlgItemMessageA(window, BAR, PBM_SETPOS, 5, 0), 0);
    EXPECT_FALSE(PostMessageA(window, WM_APP, 0, 0));
    EXPECT_FALSE(SetWindowTextA(window, "gone"));
    EXPECT_EQ(FindWindowA(WC_DIALOG, "doomed"), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "LISTBOX", "", CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "unknown class";
}

// A non-modal loop: sent messages are answered inside GetMessageA, posted ones come out in order.
TEST(MessageCore, GetMessageAnswersSentMessagesAndReturnsPostedOnesInOrder)
{
    Watchdog watchdog(30);
    HWND window = CreateWindowExA(0, WC_DIALOG, "loop", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
    DWORD mainThread = GetCurrentThreadId();
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), mainThread);
    MSG message;
    // Peek does not wait, so an empty queue gives FALSE instead of blocking the test.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) << "nothing queued yet";

    LRESULT answered = 0;
    std::thread worker([&] {
        // Returns once the main thread has handled it inside GetMessageA, so the posts below
        // cannot enter the queue earlier.
        answered = SendMessageA(window, WM_SETTEXT, 0, (LPARAM) "sent");
        PostMessageA(window, WM_APP + 7, 1, 0);
        // Addressed to the thread and not to a window, yet it must keep its place between the two
        // window messages.
        PostThreadMessageA(mainThread, WM_APP + 8, 2, 0);
        PostMessageA(window, WM_APP + 9, 3, 0);
    });

    std::vector<std::pair<UINT, WPARAM>> received;
    // WM_QUIT makes GetMessageA return 0 and ends the loop. It still fills the structure, which is
    // why the quit code 5 can be read from it afterwards.
    while (GetMessageA(&message, nullptr, 0, 0)) {
        received.push_back({message.message, message.wParam});
        if (message.message == WM_APP + 9)
            PostQuitMessage(5);
    }
    worker.join();

    EXPECT_EQ(answered, TRUE);
    EXPECT_EQ(LayerWindowText(window), "sent");
    std::vector<std::pair<UINT, WPARAM>> expected = {{WM_APP + 7, 1}, {WM_APP + 8, 2}, {WM_APP + 9, 3}};
    EXPECT_EQ(received, expected);
    EXPECT_EQ(message.message, (UINT)WM_QUIT);
    EXPECT_EQ(message.wParam, 5u);
    DestroyWindow(window);
}

// Two dialogs on two threads; each sends to the other at the same moment, and one answer needs a
// message sent back to the thread that is waiting for it; round after round, so that the sends cross
// at every point of their way.
const int FIRST_PEER = 9200;
const int SECOND_PEER = 9201;
const UINT WM_GO = WM_APP + 3;
const UINT WM_ASK = WM_APP + 4;
const UINT WM_ASK_BACK = WM_APP + 5;
// Registered during static initialization, so the ids are known when the test's threads open their
// dialogs.
const LayerDialogTemplate* firstPeer = RegisterDialog(FIRST_PEER, "peer one", DIALOG_STYLE, 100, 40, {});
const LayerDialogTemplate* secondPeer = RegisterDialog(SECOND_PEER, "peer two", DIALOG_STYLE, 100, 40, {});

const int PEER_ROUNDS = 2000;

// One side of the exchange. Each thread writes its own answers, while the two counters are shared
// by both sides and therefore atomic.
struct Peer {
    HWND self;
    // Filled in by the test once both windows exist, before WM_GO is posted; the procedure does
    // not use it earlier.
    HWND other;
    std::atomic<int>* ready;
    std::atomic<int>* finished;
    // The answers of the first round, which serve as the reference for the later ones.
    LRESULT crossAnswer;
    LRESULT nestedAnswer;
    int otherAnswers;  // rounds whose answers differ from the first round's
};

INT_PTR CALLBACK PeerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Both dialogs run this procedure, each on its own thread. A plain static would be overwritten
    // by the dialog that opens second; this one is set per thread by WM_INITDIALOG.
    static thread_local Peer* peer;
    switch (message) {
    case WM_INITDIALOG:
        peer = (Peer*)lParam;
        peer->self = window;
        return TRUE;
    case WM_GO:
        // Both threads get here together, then each waits in a send to the other.
        peer->ready->fetch_add(1);
        // Spins without handling messages or sleeping, so that both sides start their sends as
        // close together as possible.
        while (peer->ready->load() < 2) {
        }
        // Here each thread waits for the other, so each must answer the incoming WM_ASK from
        // inside its own send, or neither returns.
        peer->crossAnswer = SendMessageA(peer->other, WM_ASK, 0, 0);
        // Three steps deep: this thread asks, the other asks back while this one waits, gets this
        // thread's id and adds 1. A thread with id 40 reads 41.
        peer->nestedAnswer = SendMessageA(peer->other, WM_ASK_BACK, 0, 0);
        for (int round = 1; round < PEER_ROUNDS; ++round) {
            // If the first answer differs, the second send is skipped, so a round counts once at
            // most.
            if (SendMessageA(peer->other, WM_ASK, 0, 0) != peer->crossAnswer ||
                SendMessageA(peer->other, WM_ASK_BACK, 0, 0) != peer->nestedAnswer)
                ++peer->otherAnswers;
        }
        // Stays open: the other one may still be asking.
        peer->finished->fetch_add(1);
        return TRUE;
    case WM_ASK:
        return (INT_PTR)GetCurrentThreadId();
    case WM_ASK_BACK:
        // The asker is blocked in its send to this thread and must still answer this one.
        return SendMessageA(peer->other, WM_ASK, 0, 0) + 1;
    case WM_TEST_END:
        EndDialog(window, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

TEST(MessageCore, TwoThreadsSendingToEachOtherDoNotDeadlock)
{
    Watchdog watchdog(30);
    std::atomic<int> ready{0};
    std::atomic<int> finished{0};
    Peer first = {nullptr, nullptr, &ready, &finished, 0, 0, 0};
    Peer second = {nullptr, nullptr, &ready, &finished, 0, 0, 0};
    DWORD firstThread = 0;
    DWORD secondThread = 0;
    INT_PTR firstResult = 0;
    INT_PTR secondResult = 0;
    // Captures nothing and takes its data as arguments, so both threads can run it. The peer
    // passed as the last parameter arrives as lParam of WM_INITDIALOG.
    auto run = [](int id, Peer* peer, DWORD* threadId, INT_PTR* result) {
        *threadId = GetCurrentThreadId();
        *result = DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCE(id), nullptr, PeerProc, (LPARAM)peer);
    };
    std::thread one(run, FIRST_PEER, &first, &firstThread, &firstResult);
    std::thread two(run, SECOND_PEER, &second, &secondThread, &secondResult);
    HWND firstWindow = LayerWaitForWindow(WC_DIALOG, "peer one", 5000);
    HWND secondWindow = LayerWaitForWindow(WC_DIALOG, "peer two", 5000);
    ASSERT_NE(firstWindow, nullptr);
    ASSERT_NE(secondWindow, nullptr);
    first.other = secondWindow;
    second.other = firstWindow;

    // A send would never return: the first dialog spins until the second has its WM_GO too, and
    // that is posted on the next line.
    PostMessageA(firstWindow, WM_GO, 0, 0);
    PostMessageA(secondWindow, WM_GO, 0, 0);
    // Neither dialog may close before both have finished, because sends to a destroyed window
    // answer 0 and would count as different answers.
    while (finished.load() < 2)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PostMessageA(firstWindow, WM_TEST_END, 1, 0);
    PostMessageA(secondWindow, WM_TEST_END, 1, 0);
    one.join();
    two.join();

    EXPECT_EQ(firstResult, 1);
    EXPECT_EQ(secondResult, 1);
    EXPECT_EQ(first.crossAnswer, (LRESULT)secondThread);
    EXPECT_EQ(second.crossAnswer, (LRESULT)firstThread);
    EXPECT_EQ(first.nestedAnswer, (LRESULT)firstThread + 1);
    EXPECT_EQ(second.nestedAnswer, (LRESULT)secondThread + 1);
    EXPECT_EQ(first.otherAnswers, 0);
    EXPECT_EQ(second.otherAnswers, 0);
}

}  // namespace
