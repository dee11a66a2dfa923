// The configuration dialog as a user meets it, driven through the layer's automation on Linux: what
// opening writes, the spinner's ends, OK and Esc, and every way "Deinstallieren" can go. The real
// Windows dialog manager runs the same dialog in the Wine end-to-end test of Steward.
#include <gtest/gtest.h>

#ifdef _WIN32
TEST(ConfigDialog, RunsUnderWineEndToEnd)
{
    GTEST_SKIP() << "driven by tests/wine/test_steward.sh on Windows";
}
#else
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "config_dialog.h"
#include "layer/automation.h"
#include "layer/presenter_link.h"
#include "settings_store.h"
#include "shell_integration.h"
#include "steward_resource.h"
#include "test_support.h"

namespace {

const DWORD WAIT_MS = 5000;
const char* const DIALOG_CAPTION = "Parcella Konfiguration";
const char* const CONFIRM_TEXT =
    "Sind Sie sicher, dass Sie alle Einträge aus der Windows-Registrierung entfernen möchten?";
const char* const SPLIT_COMMAND_KEY = "*\\shell\\Datei_splitten\\command";

// Input that opens a modal box is handed over as the terminal hands it (LayerInputKey,
// LayerInputClick): the automation's own calls wait until the input has been handled, and handling
// includes the whole box.

struct StoredValue {
    bool present;
    DWORD type;
    std::string data;
};

StoredValue ReadValue(HKEY root, const char* path, const char* name)
{
    StoredValue value = {false, REG_NONE, ""};
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return value;
    char data[2048];
    DWORD length = sizeof(data);
    if (RegQueryValueExA(key, name, nullptr, &value.type, (BYTE*)data, &length) == ERROR_SUCCESS) {
        value.present = true;
        value.data.assign(data, length);
    }
    RegCloseKey(key);
    return value;
}

bool KeyExists(HKEY root, const char* path)
{
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void CreateKey(HKEY root, const char* path)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr)) << path;
    RegCloseKey(key);
}

void WriteSetting(DWORD type, const std::string& data)
{
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, nullptr,
                                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, BUFFER_SIZE_VALUE, 0, type, (const BYTE*)data.data(),
                                            (DWORD)data.size()));
    RegCloseKey(key);
}

std::string Dword(DWORD number)
{
    return std::string{(char)(number & 0xFF), (char)((number >> 8) & 0xFF), (char)((number >> 16) & 0xFF),
                       (char)(number >> 24)};
}

// The stored setting as a REG_DWORD number; -1 when it is missing or of another type.
long StoredSetting()
{
    StoredValue value = ReadValue(HKEY_LOCAL_MACHINE, SETTINGS_KEY, BUFFER_SIZE_VALUE);
    if (!value.present || value.type != REG_DWORD || value.data.size() != 4)
        return -1;
    return (long)((unsigned char)value.data[0] | (unsigned char)value.data[1] << 8 |
                  (unsigned char)value.data[2] << 16 | (unsigned long)(unsigned char)value.data[3] << 24);
}

std::string SplitCommand()
{
    StoredValue value = ReadValue(HKEY_CLASSES_ROOT, SPLIT_COMMAND_KEY, nullptr);
    return value.present ? value.data : "";
}

bool AnyIntegrationLeft()
{
    return KeyExists(HKEY_CLASSES_ROOT, ".pz00000") || KeyExists(HKEY_CLASSES_ROOT, START_PART_PROGID) ||
           KeyExists(HKEY_CLASSES_ROOT, "*\\shell\\Datei_splitten");
}

HWND ChildWithText(HWND window, const char* className, const std::string& text)
{
    for (HWND child : LayerChildWindows(window)) {
        if ((className == nullptr || LayerWindowClass(child) == className) && LayerWindowText(child) == text)
            return child;
    }
    return nullptr;
}

// A message box and what it shows.
struct Box {
    HWND window;
    std::string caption;
    UINT type;
};

Box WaitForBox(const char* caption)
{
    Box box = {LayerWaitForWindow(nullptr, caption, WAIT_MS), caption, 0};
    if (box.window != nullptr)
        box.type = LayerMessageBoxType(box.window);
    return box;
}

class ConfigDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LayerEnableAutomation();
        MakeTempFolder(&folder);
        char previous[4096];
        ASSERT_NE(nullptr, getcwd(previous, sizeof(previous)));
        previousFolder = previous;
        ASSERT_EQ(0, chdir(folder.path.c_str()));
        setenv("PARCELLA_REGISTRY", JoinPath(folder.path, "registry.db").c_str(), 1);
        unsetenv("PARCELLA_REGISTRY_READONLY");
        UsePrivateHome();
    }

    void TearDown() override
    {
        unsetenv("PARCELLA_REGISTRY_READONLY");
        if (running)
            CloseWhatIsLeft();
        if (chdir(previousFolder.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << previousFolder;
        RemoveTempFolder(&folder);
    }

    // Runs dialog 101 on a thread of its own, as the program's main thread would.
    void OpenDialog()
    {
        done = false;
        running = true;
        thread = std::thread([this] {
            result = DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCEA(IDD_CONFIG), nullptr,
                                     ConfigDialogProc, 0);
            done = true;
        });
    }

    HWND OpenAndWait()
    {
        OpenDialog();
        HWND window = LayerWaitForWindow(WC_DIALOG, DIALOG_CAPTION, WAIT_MS);
        EXPECT_NE(nullptr, window) << "dialog 101 did not open";
        return window;
    }

    INT_PTR WaitForResult()
    {
        for (int i = 0; i < 500 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "the dialog is still open";
        if (!done)
            CloseWhatIsLeft();
        thread.join();
        running = false;
        return result;
    }

    bool StillOpen(HWND dialog) { return !done && IsWindow(dialog); }

    std::string ShownValue(HWND dialog) { return LayerWindowText(GetDlgItem(dialog, IDC_BUFFER_EDIT)); }

    // After a failed expectation: answer every box and cancel the dialog so the thread can end.
    void CloseWhatIsLeft()
    {
        // Handed over without waiting: a key that opens a box must not hold this thread.
        for (int i = 0; i < 100 && !done; ++i) {
            std::vector<HWND> windows = LayerTopLevelWindows();
            if (!windows.empty())
                LayerInputKey(LayerMessageBoxType(windows.front()) != 0 ? LAYER_KEY_ENTER : LAYER_KEY_ESCAPE, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (thread.joinable())
            thread.join();
        running = false;
    }

    // Presses "Deinstallieren" and checks the confirmation box that follows.
    Box AskToUninstall(HWND dialog)
    {
        LayerInputClick(GetDlgItem(dialog, IDC_UNINSTALL));
        Box box = WaitForBox("Warnung");
        EXPECT_NE(nullptr, box.window) << "no confirmation";
        if (box.window != nullptr) {
            EXPECT_NE(nullptr, ChildWithText(box.window, nullptr, CONFIRM_TEXT));
            EXPECT_EQ(MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, box.type);
        }
        return box;
    }

    void AnswerYes(const Box& box)
    {
        HWND yes = ChildWithText(box.window, "BUTTON", "Ja");
        ASSERT_NE(nullptr, yes);
        LayerClick(yes);
    }

    // An error or information box over the dialog with this text; closed with Enter.
    void ExpectBoxAndClose(const char* caption, UINT icon, const char* text)
    {
        Box box = WaitForBox(caption);
        ASSERT_NE(nullptr, box.window) << "no box \"" << caption << "\" for: " << text;
        EXPECT_NE(nullptr, ChildWithText(box.window, nullptr, text));
        EXPECT_EQ(icon, box.type);
        LayerPressKey(box.window, LAYER_KEY_ENTER);
        EXPECT_TRUE(LayerWaitForWindowGone(box.window, WAIT_MS));
    }

    // Starts again from an empty store.
    void ForgetStore()
    {
        std::string store = JoinPath(folder.path, "registry.db");
        for (const char* suffix : {"", "-journal", "-wal", "-shm"})
            unlink((store + suffix).c_str());
    }

    std::string ExpectedSplitCommand()
    {
        return "\"" + folder.path + "/Cleaver\" \"%1\"" + std::string(1, '\0');
    }

    TempFolder folder;
    std::string previousFolder;
    std::thread thread;
    std::atomic<bool> done{false};
    bool running = false;
    std::atomic<INT_PTR> result{0};
};

struct OpeningCase {
    const char* name;
    bool stored;
    DWORD type;
    std::string data;
    const char* shown;
    long written;
};

TEST_F(ConfigDialogTest, OpeningShowsTheSettingAndWritesItBackWithTheIntegration)
{
    const OpeningCase cases[] = {
        {"nothing stored", false, REG_NONE, "", "16", 16},
        {"a valid number", true, REG_DWORD, Dword(300), "300", 300},
        {"the largest", true, REG_DWORD, Dword(2048), "2048", 2048},
        {"a text", true, REG_SZ, std::string("300", 4), "16", 16},
        {"out of range", true, REG_DWORD, Dword(2049), "16", 16},
    };
    for (const OpeningCase& c : cases) {
        SCOPED_TRACE(c.name);
        ForgetStore();
        if (c.stored)
            WriteSetting(c.type, c.data);

        HWND dialog = OpenAndWait();
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(c.shown, ShownValue(dialog));
        EXPECT_EQ(GetDlgItem(dialog, IDC_BUFFER_EDIT), LayerFocusedControl(dialog));
        // Written before the user does anything.
        EXPECT_EQ(c.written, StoredSetting());
        EXPECT_EQ(ExpectedSplitCommand(), SplitCommand());

        // Esc changes nothing of what opening wrote.
        LayerPressKey(dialog, LAYER_KEY_ESCAPE);
        EXPECT_EQ(0, WaitForResult());
        EXPECT_EQ(c.written, StoredSetting());
        EXPECT_EQ(ExpectedSplitCommand(), SplitCommand());
    }
}

struct SpinCase {
    DWORD start;
    LayerKeyCode key;
    int presses;
    const char* shown;
    long stored;
};

TEST_F(ConfigDialogTest, TheSpinnerStopsAtItsEndsAndOkStoresTheValue)
{
    const SpinCase cases[] = {
        {2048, LAYER_KEY_UP, 1, "2048", 2048},
        {1, LAYER_KEY_DOWN, 1, "1", 1},
        {2047, LAYER_KEY_UP, 3, "2048", 2048},
        {16, LAYER_KEY_UP, 2, "18", 18},
        {16, LAYER_KEY_DOWN, 1, "15", 15},
        {500, LAYER_KEY_UP, 0, "500", 500},  // OK without a change writes the same value again
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.shown);
        WriteSetting(REG_DWORD, Dword(c.start));
        HWND dialog = OpenAndWait();
        ASSERT_NE(nullptr, dialog);
        for (int i = 0; i < c.presses; ++i)
            LayerPressKey(dialog, c.key);
        EXPECT_EQ(c.shown, ShownValue(dialog));
        EXPECT_EQ((long)c.start, StoredSetting()) << "nothing is stored before OK";
        LayerInputKey(LAYER_KEY_ENTER, 0);  // OK is the default button
        EXPECT_EQ(1, WaitForResult());
        EXPECT_EQ(c.stored, StoredSetting());
    }
}

TEST_F(ConfigDialogTest, TheSpinnerArrowsAndTheOkButton)
{
    WriteSetting(REG_DWORD, Dword(1));
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    HWND spin = GetDlgItem(dialog, IDC_BUFFER_SPIN);
    LayerClickSpin(spin, false);
    EXPECT_EQ("1", ShownValue(dialog));
    LayerClickSpin(spin, true);
    LayerClickSpin(spin, true);
    EXPECT_EQ("3", ShownValue(dialog));
    LayerInputClick(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(1, WaitForResult());
    EXPECT_EQ(3, StoredSetting());
}

TEST_F(ConfigDialogTest, AFailedSaveKeepsTheDialogOpenForAnotherTry)
{
    WriteSetting(REG_DWORD, Dword(16));
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    LayerPressKey(dialog, LAYER_KEY_UP);
    setenv("PARCELLA_REGISTRY_READONLY", "1", 1);
    LayerInputKey(LAYER_KEY_ENTER, 0);
    ExpectBoxAndClose("Fehler", MB_ICONERROR, "Beim Speichern der Konfiguration ist ein Fehler aufgetreten.");
    EXPECT_TRUE(StillOpen(dialog));
    EXPECT_EQ("17", ShownValue(dialog));

    unsetenv("PARCELLA_REGISTRY_READONLY");
    LayerInputKey(LAYER_KEY_ENTER, 0);
    EXPECT_EQ(1, WaitForResult());
    EXPECT_EQ(17, StoredSetting());
}

TEST_F(ConfigDialogTest, OpeningFailsWhenTheStoreMayNotBeWritten)
{
    WriteSetting(REG_DWORD, Dword(300));
    setenv("PARCELLA_REGISTRY_READONLY", "1", 1);
    OpenDialog();
    EXPECT_EQ(-1, WaitForResult());
    unsetenv("PARCELLA_REGISTRY_READONLY");
    EXPECT_FALSE(AnyIntegrationLeft());
}

TEST_F(ConfigDialogTest, OpeningFailsWhenTheIntegrationCannotBeRegistered)
{
    // A program folder too long for the integration's folder buffer: the setting is written back,
    // the registration fails.
    std::string deep = folder.path;
    while (deep.size() < 520) {
        deep += "/" + std::string(60, 'd');
        ASSERT_EQ(0, mkdir(deep.c_str(), 0700)) << deep;
    }
    ASSERT_EQ(0, chdir(deep.c_str()));
    WriteSetting(REG_DWORD, Dword(300));
    OpenDialog();
    EXPECT_EQ(-1, WaitForResult());
    EXPECT_EQ(300, StoredSetting());
    EXPECT_EQ("", SplitCommand());
}

TEST_F(ConfigDialogTest, UninstallAnsweredNoChangesNothing)
{
    WriteSetting(REG_DWORD, Dword(300));
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);

    // Enter answers with the default button, No; a click on "Nein" does the same.
    Box box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    LayerPressKey(box.window, LAYER_KEY_ENTER);
    EXPECT_TRUE(LayerWaitForWindowGone(box.window, WAIT_MS));
    box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    HWND no = ChildWithText(box.window, "BUTTON", "Nein");
    ASSERT_NE(nullptr, no);
    LayerClick(no);
    EXPECT_TRUE(LayerWaitForWindowGone(box.window, WAIT_MS));

    EXPECT_TRUE(StillOpen(dialog));
    EXPECT_EQ(300, StoredSetting());
    EXPECT_EQ(ExpectedSplitCommand(), SplitCommand());
    LayerPressKey(dialog, LAYER_KEY_ESCAPE);
    EXPECT_EQ(0, WaitForResult());
}

TEST_F(ConfigDialogTest, UninstallRemovesEveryEntryButAnotherProductsKey)
{
    CreateKey(HKEY_LOCAL_MACHINE, "Software\\KORVENHALL Software\\Another Product");
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    Box box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    AnswerYes(box);
    ExpectBoxAndClose("Information", MB_ICONINFORMATION, "Die Registrierungseinträge wurden vollständig entfernt.");
    EXPECT_EQ(1, WaitForResult());

    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SETTINGS_KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\KORVENHALL Software\\Another Product"));
    EXPECT_FALSE(AnyIntegrationLeft());
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "*\\shell"));
}

TEST_F(ConfigDialogTest, UninstallWithoutAnotherProductRemovesTheCompanyKey)
{
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    Box box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    AnswerYes(box);
    ExpectBoxAndClose("Information", MB_ICONINFORMATION, "Die Registrierungseinträge wurden vollständig entfernt.");
    EXPECT_EQ(1, WaitForResult());
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, COMPANY_KEY));
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, "Software"));
    EXPECT_FALSE(AnyIntegrationLeft());
}

TEST_F(ConfigDialogTest, AFailedRemovalOfTheSettingsLeavesTheIntegration)
{
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    // Someone removed the store's keys while the dialog was open: RemoveSettings fails.
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, SETTINGS_KEY));
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_LOCAL_MACHINE, COMPANY_KEY));
    Box box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    AnswerYes(box);
    ExpectBoxAndClose("Fehler", MB_ICONERROR, "Beim Löschen der Konfiguration ist ein Fehler aufgetreten.");
    EXPECT_TRUE(StillOpen(dialog));
    EXPECT_EQ(ExpectedSplitCommand(), SplitCommand()) << "the integration must not be touched";

    // OK stores the value again, which recreates the settings key. (Enter would press the focused
    // "Deinstallieren" again.)
    LayerInputClick(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(1, WaitForResult());
    EXPECT_EQ(16, StoredSetting());
}

TEST_F(ConfigDialogTest, AFailedRemovalOfTheIntegrationKeepsTheDialogOpen)
{
    HWND dialog = OpenAndWait();
    ASSERT_NE(nullptr, dialog);
    // A further verb of the file type keeps its "shell" key from being deleted.
    CreateKey(HKEY_CLASSES_ROOT, "ParcellaStartCleaver\\shell\\print");
    Box box = AskToUninstall(dialog);
    ASSERT_NE(nullptr, box.window);
    AnswerYes(box);
    ExpectBoxAndClose("Fehler", MB_ICONERROR, "Beim Löschen der Dateiregistrierung ist ein Fehler aufgetreten.");
    EXPECT_TRUE(StillOpen(dialog));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, SETTINGS_KEY));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ".pz00000"));
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "*\\shell\\Datei_splitten"));
    LayerPressKey(dialog, LAYER_KEY_ESCAPE);
    EXPECT_EQ(0, WaitForResult());
}

}  // namespace
#endif
