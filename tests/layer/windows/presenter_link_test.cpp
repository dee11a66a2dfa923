// What the presenter relies on: snapshots of the visible windows with focus, default button and
// positions; a generation that moves on each visible change and a wait that wakes on it; input
// that goes to the topmost enabled window's thread without waiting.
#include <atomic>
#include <mutex>

#include "window_test_support.h"

namespace {

const bool automationOn = (LayerEnableAutomation(), true);

const UINT WM_RUN_BOX = WM_APP + 30;

std::mutex commandsLock;
std::vector<int> commands;
std::atomic<int> boxAnswer{0};

INT_PTR CALLBACK ConfigLikeProc(HWND window, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessageA(window, 1002, UDM_SETRANGE, 0, 0x10800);
        SendDlgItemMessageA(window, 1002, UDM_SETPOS, 0, 16);
        return TRUE;
    case WM_COMMAND: {
        std::lock_guard<std::mutex> held(commandsLock);
        commands.push_back(LOWORD(wParam));
        if (LOWORD(wParam) == IDCANCEL)
            EndDialog(window, IDCANCEL);
        return TRUE;
    }
    case WM_RUN_BOX:
        boxAnswer = MessageBoxA(window, "Sind Sie sicher?", "Warnung",
                                MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
        return TRUE;
    case WM_TEST_END:
        EndDialog(window, (INT_PTR)wParam);
        return TRUE;
    }
    return FALSE;
}

std::vector<int> TakeCommands()
{
    std::lock_guard<std::mutex> held(commandsLock);
    std::vector<int> taken;
    taken.swap(commands);
    return taken;
}

// Input from the presenter is not waited for: look again after each visible change.
template <typename Condition>
bool Eventually(Condition holds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        uint64_t seen = LayerViewGeneration();
        if (holds())
            return true;
        LayerWaitForViewChange(seen, 100);
    }
    return holds();
}

const LayerControlView* ControlWithId(const LayerWindowView& view, int id)
{
    for (const LayerControlView& control : view.controls) {
        if (control.id == id)
            return &control;
    }
    return nullptr;
}

TEST(PresenterLink, SnapshotsShowTextsFocusDefaultButtonAndPositions)
{
    std::vector<LayerWindowView> first;
    std::vector<LayerWindowView> afterTab;
    RunDialogWithUser(CONFIG_DIALOG, ConfigLikeProc, 0, CONFIG_CAPTION, [&](HWND dialog) {
        first = LayerSnapshotViews();
        LayerPressKey(GetDlgItem(dialog, 1001), LAYER_KEY_TAB);
        EnableWindow(GetDlgItem(dialog, 1000), FALSE);
        afterTab = LayerSnapshotViews();
    });
    ASSERT_EQ(first.size(), 1u);
    const LayerWindowView& view = first[0];
    EXPECT_EQ(view.text, CONFIG_CAPTION);
    EXPECT_EQ(view.className, WC_DIALOG);
    EXPECT_TRUE(view.enabled);
    EXPECT_FALSE(view.messageBox);
    EXPECT_EQ(view.messageBoxType, 0u);
    ASSERT_EQ(view.controls.size(), 8u) << "every item, in template order";
    EXPECT_EQ(view.controls[0].text, "Max. Übertragungsspeicher");
    EXPECT_EQ(view.controls[7].text, "Deinstallieren");
    const LayerControlView* field = ControlWithId(view, 1001);
    const LayerControlView* spinner = ControlWithId(view, 1002);
    const LayerControlView* ok = ControlWithId(view, IDOK);
    ASSERT_TRUE(field && spinner && ok);
    EXPECT_TRUE(field->focused);
    EXPECT_EQ(field->text, "16");
    EXPECT_TRUE(ok->isDefault) << "the focus is in a field, so Enter means OK";
    EXPECT_EQ(spinner->rangeLow, 1);
    EXPECT_EQ(spinner->rangeHigh, 2048);
    EXPECT_EQ(spinner->position, 16);
    EXPECT_EQ(spinner->x, field->x + field->cx) << "the arrows at the field's right edge";

    ASSERT_EQ(afterTab.size(), 1u);
    const LayerControlView* cancel = ControlWithId(afterTab[0], IDCANCEL);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(ControlWithId(afterTab[0], IDOK)->focused);
    EXPECT_TRUE(ControlWithId(afterTab[0], IDOK)->isDefault);
    EXPECT_FALSE(cancel->isDefault);
    EXPECT_FALSE(ControlWithId(afterTab[0], 1000)->enabled);
}

TEST(PresenterLink, TheGenerationMovesOnVisibleChangesAndWakesAWaitingPresenter)
{
    bool wokeForText = false;
    bool timedOutWithoutChange = true;
    long long wokenAfterMs = -1;
    std::vector<bool> moved;
    RunDialogWithUser(CONFIG_DIALOG, ConfigLikeProc, 0, CONFIG_CAPTION, [&](HWND dialog) {
        HWND field = GetDlgItem(dialog, 1001);
        auto changes = [](const std::function<void()>& act) {
            uint64_t before = LayerViewGeneration();
            act();
            return LayerViewGeneration() != before;
        };
        moved.push_back(changes([&] { SendDlgItemMessageA(dialog, 1002, UDM_SETPOS, 0, 17); }));
        moved.push_back(changes([&] { SetWindowTextA(dialog, "Neu"); }));
        moved.push_back(changes([&] { LayerPressKey(field, LAYER_KEY_TAB); }));
        moved.push_back(changes([&] { EnableWindow(field, FALSE); }));

        timedOutWithoutChange = !LayerWaitForViewChange(LayerViewGeneration(), 50);
        uint64_t seen = LayerViewGeneration();
        std::thread changer([dialog] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SetDlgItemTextA(dialog, 1000, "Weg");
        });
        auto start = std::chrono::steady_clock::now();
        wokeForText = LayerWaitForViewChange(seen, 60000);
        wokenAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
        changer.join();
    });
    EXPECT_EQ(moved, (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(timedOutWithoutChange);
    EXPECT_TRUE(wokeForText);
    EXPECT_LT(wokenAfterMs, 30000) << "woken by the change, not by the time-out";
}

TEST(PresenterLink, InputGoesToTheTopmostEnabledWindowWithoutWaiting)
{
    std::vector<int> commandsWhileBox;
    std::vector<bool> enabledWithBox;
    std::string fieldAfterSpin;
    INT_PTR result = RunDialogWithUser(CONFIG_DIALOG, ConfigLikeProc, 0, CONFIG_CAPTION,
                                       [&](HWND dialog) {
        TakeCommands();
        PostMessageA(dialog, WM_RUN_BOX, 0, 0);
        HWND box = LayerWaitForWindow(WC_DIALOG, "Warnung", 5000);
        ASSERT_NE(box, nullptr);
        for (const LayerWindowView& view : LayerSnapshotViews())
            enabledWithBox.push_back(view.enabled);
        // Tab moves the box's focus from Nein to Ja; Enter presses it. The dialog below hears none.
        LayerInputKey(LAYER_KEY_TAB, 0);
        LayerInputKey(LAYER_KEY_ENTER, 0);
        EXPECT_TRUE(LayerWaitForWindowGone(box, 5000));
        EXPECT_TRUE(Eventually([] { return boxAnswer.load() != 0; }));
        commandsWhileBox = TakeCommands();

        LayerInputClickSpin(GetDlgItem(dialog, 1002), true);
        EXPECT_TRUE(Eventually([&] { return LayerWindowText(GetDlgItem(dialog, 1001)) == "17"; }));
        fieldAfterSpin = LayerWindowText(GetDlgItem(dialog, 1001));
        LayerInputClick(GetDlgItem(dialog, 1000));
        EXPECT_TRUE(Eventually([] {
            std::lock_guard<std::mutex> held(commandsLock);
            return commands.size() == 1;
        }));
        // Now the dialog is the topmost enabled window again: Esc reaches it.
        LayerInputKey(LAYER_KEY_ESCAPE, 0);
        EXPECT_TRUE(LayerWaitForWindowGone(dialog, 5000));
    });
    EXPECT_EQ(enabledWithBox, (std::vector<bool>{false, true}));
    EXPECT_EQ(boxAnswer.load(), IDYES);
    EXPECT_TRUE(commandsWhileBox.empty());
    EXPECT_EQ(fieldAfterSpin, "17");
    EXPECT_EQ(TakeCommands(), (std::vector<int>{1000, IDCANCEL}));
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
