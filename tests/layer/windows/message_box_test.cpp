// Message boxes: a worker's box owned by the main thread's window stays modal over it while the main
// thread goes on handling messages; the buttons, default button and keys of OK and Yes/No boxes; the
// box's layout for the presenter.
#include <atomic>

#include "window_test_support.h"

namespace {

// Set during static initialization, so automation is switched on before a test here opens a
// window.
const bool automationOn = (LayerEnableAutomation(), true);

const UINT WM_WORKER_FINISHED = WM_APP + 1;

// Shared by the dialog procedure, the worker and the test. The flag is atomic because the test
// polls it while the worker still runs; answer is read after the join. Its start value -1 is no
// button's id, so a box that never answered cannot pass for IDOK.
struct WorkerBox {
    std::thread worker;
    std::atomic<bool> returned{false};
    int answer = -1;
    DWORD workerThread = 0;
};

// The dialog procedure cannot capture the test's local, so it reaches it through this pointer, set
// before the dialog opens.
WorkerBox* workerBox;

// A progress window whose worker shows an error box over it, as the assemble worker does.
INT_PTR CALLBACK ProgressWithBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Started here because the box needs an existing owner. The handle is captured by value,
        // since this call returns long before the thread ends.
        workerBox->worker = std::thread([window] {
            workerBox->workerThread = GetCurrentThreadId();
            workerBox->answer = MessageBoxA(window, "Die Teildatei ist beschädigt.", "Fehler", MB_ICONERROR);
            workerBox->returned.store(true);
            // Posted, not sent: the handler joins this thread, so a send would leave the two
            // waiting for each other.
            PostMessageA(window, WM_WORKER_FINISHED, 0, 0);
        });
        return TRUE;
    case WM_WORKER_FINISHED:
        // Posting was the worker's last act, so the join is short, and afterwards its answer can
        // be read without a lock.
        workerBox->worker.join();
        EndDialog(window, 0);
        return TRUE;
    case WM_TEST_END:
        EndDialog(window, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

TEST(MessageBox, AWorkersOwnedBoxStaysModalOverTheWindowUntilOkIsPressed)
{
    WorkerBox run;
    workerBox = &run;
    DWORD mainThread = GetCurrentThreadId();
    INT_PTR result = RunDialogWithUser(PROGRESS_DIALOG, ProgressWithBoxProc, 0, "", [&](HWND window) {
        HWND box = LayerWaitForWindow(WC_DIALOG, "Fehler", 5000);
        // A failed ASSERT leaves this lambda alone; the checks after RunDialogWithUser still run.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(GetParent(box), window) << "owned by the progress window";
        EXPECT_EQ(GetWindowThreadProcessId(box, nullptr), run.workerThread);
        EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), mainThread);
        EXPECT_EQ(LayerMessageBoxType(box), (UINT)MB_ICONERROR);
        EXPECT_EQ(LayerWindowText(GetDlgItem(box, 0xFFFF)), "Die Teildatei ist beschädigt.");
        // Being disabled keeps user input from the owner, not messages, which is why the sends
        // below must still succeed.
        EXPECT_FALSE(IsWindowEnabled(window));

        // The main thread still answers while the worker waits in its box.
        EXPECT_TRUE(SetDlgItemTextA(window, 1006, "noch da"));
        EXPECT_EQ(SendDlgItemMessageA(window, 1005, PBM_SETPOS, 30, 0), 0);
        EXPECT_EQ(LayerWindowText(GetDlgItem(window, 1006)), "noch da");
        // Neither key may end the box: Esc goes to the disabled owner, and Tab finds no second
        // button to move to.
        LayerPressKey(window, LAYER_KEY_ESCAPE);
        LayerPressKey(box, LAYER_KEY_TAB);
        EXPECT_FALSE(run.returned.load()) << "the worker is still in its box";

        LayerClick(GetDlgItem(box, IDOK));
        EXPECT_TRUE(LayerWaitForWindowGone(box, 5000));
        // OK lets MessageBoxA return, the worker posts, and the window's handler joins it and
        // calls EndDialog with 0.
        EXPECT_TRUE(LayerWaitForWindowGone(window, 5000)) << "the worker's message ends it";
    });
    EXPECT_EQ(result, 0) << "ended by the worker's message, after the box";
    EXPECT_TRUE(run.returned.load());
    EXPECT_EQ(run.answer, IDOK);
}

struct BoxCase {
    const char* what;
    UINT type;
    std::vector<LayerKeyCode> keys;  // pressed in order; the last one must close the box
    int expected;
};

// MessageBoxA blocks the calling thread, so a second thread plays the user. In the row "Tab then
// Enter" the focus starts on Nein, Tab wraps round to Ja and Enter answers IDYES. Yes/No has no
// Cancel, so there Esc and close must change nothing.
TEST(MessageBox, ButtonsDefaultButtonAndKeysAsOnWindows)
{
    const BoxCase cases[] = {
        {"Enter on Yes/No with the second default", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {LAYER_KEY_ENTER}, IDNO},
        {"Enter on Yes/No", MB_YESNO | MB_ICONWARNING, {LAYER_KEY_ENTER}, IDYES},
        {"Tab then Enter", MB_YESNO | MB_DEFBUTTON2, {LAYER_KEY_TAB, LAYER_KEY_ENTER}, IDYES},
        {"Space on the focused button", MB_YESNO, {LAYER_KEY_RIGHT, LAYER_KEY_SPACE}, IDNO},
        {"Esc and close do nothing on Yes/No",
         MB_YESNO | MB_DEFBUTTON2,
         {LAYER_KEY_ESCAPE, LAYER_KEY_CLOSE, LAYER_KEY_SHIFT_TAB, LAYER_KEY_ENTER},
         IDYES},
        {"Esc on OK", MB_ICONINFORMATION, {LAYER_KEY_ESCAPE}, IDOK},
        {"close on OK", MB_ICONERROR, {LAYER_KEY_CLOSE}, IDOK},
        {"Enter on OK", MB_ICONWARNING, {LAYER_KEY_ENTER}, IDOK},
    };
    for (const BoxCase& c : cases) {
        Watchdog watchdog(30);
        std::vector<bool> openBeforeLastKey;
        std::string focusedText;
        std::thread user([&] {
            HWND box = LayerWaitForWindow(WC_DIALOG, "Warnung", 5000);
            ASSERT_NE(box, nullptr) << c.what;
            EXPECT_EQ(LayerMessageBoxType(box), c.type);
            // Read before the first key, since Tab and the arrows move the focus away from the
            // default button.
            focusedText = LayerWindowText(LayerFocusedControl(box));
            for (LayerKeyCode key : c.keys) {
                // Noted before each key, so an entry tells whether the keys before it left this
                // same box open.
                openBeforeLastKey.push_back(LayerFindWindow(WC_DIALOG, "Warnung") == box);
                LayerPressKey(box, key);
            }
        });
        int answer = MessageBoxA(nullptr, "Sind Sie sicher?", "Warnung", c.type);
        user.join();
        EXPECT_EQ(answer, c.expected) << c.what;
        // Comparing whole vectors also catches a user thread that gave up early and noted too few
        // entries.
        EXPECT_EQ(openBeforeLastKey, std::vector<bool>(c.keys.size(), true))
            << c.what << ": every key but the last leaves the box open";
        const char* defaultText =
            (c.type & MB_TYPEMASK) == MB_YESNO ? ((c.type & MB_DEFBUTTON2) != 0 ? "Nein" : "Ja") : "OK";
        EXPECT_EQ(focusedText, defaultText) << c.what;
    }
}

TEST(MessageBox, TheBoxIsLaidOutFromItsTextsLinesForThePresenter)
{
    Watchdog watchdog(30);
    // A fixed screen size lets the centred position be computed at the end.
    LayerSetScreenSize(320, 200);
    LayerWindowView boxView = {};
    std::thread user([&] {
        HWND box = LayerWaitForWindow(WC_DIALOG, "Zusammenfassung", 5000);
        ASSERT_NE(box, nullptr);
        std::vector<LayerWindowView> views = LayerSnapshotViews();
        ASSERT_EQ(views.size(), 1u);
        // Copied out while the box is open; the key below closes it.
        boxView = views[0];
        LayerPressKey(box, LAYER_KEY_ENTER);
    });
    int answer = MessageBoxA(nullptr, "Quelle: 12 Bytes\nTeildateien: 3 (je 18 Bytes)\nZeit: 0 s", "Zusammenfassung",
                             MB_ICONINFORMATION);
    user.join();
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(boxView.text, "Zusammenfassung");
    EXPECT_TRUE(boxView.messageBox);
    EXPECT_EQ(boxView.messageBoxType, (UINT)MB_ICONINFORMATION);
    EXPECT_NE(boxView.style & WS_CAPTION, 0u);
    ASSERT_EQ(boxView.controls.size(), 2u) << "the text and one button";
    const LayerControlView& text = boxView.controls[0];
    const LayerControlView& ok = boxView.controls[1];
    EXPECT_EQ(text.className, "STATIC");
    EXPECT_EQ(text.id, 0xFFFF);
    // "Teildateien: 3 (je 18 Bytes)" has 28 characters at 4 units each, so 112; the three lines at
    // 8 units make 24.
    EXPECT_EQ(text.cx, 28 * 4) << "the longest of the three lines";
    EXPECT_EQ(text.cy, 3 * 8);
    EXPECT_EQ(ok.text, "OK");
    EXPECT_EQ(ok.id, IDOK);
    EXPECT_TRUE(ok.isDefault);
    EXPECT_TRUE(ok.focused);
    // Everything inside the box, and the box in the middle of the screen.
    EXPECT_GE(text.x, 0);
    EXPECT_LE(text.x + text.cx, boxView.cx);
    EXPECT_GT(ok.y, text.y + text.cy);
    EXPECT_LE(ok.y + ok.cy, boxView.cy);
    // Integer division rounds an odd rest down: a box 151 wide would stand at 84.
    EXPECT_EQ(boxView.x, (320 - boxView.cx) / 2);
    EXPECT_EQ(boxView.y, (200 - boxView.cy) / 2);
}

}  // namespace
