// The part size dialog (102) as a person meets it: arrow keys in the four fields, Enter, Esc and the
// buttons. On Linux it runs in the layer's window system, driven through the layer's automation; on
// Windows the real dialog manager runs it, driven from the test's thread through user32.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "cleaver_resource.h"
#include "part_size_dialog.h"
#include "win_api.h"

#ifndef _WIN32
#include "layer/automation.h"
#include "layer/presenter_link.h"
#endif

namespace {

const DWORD WAIT_MS = 10000;
const char* const DIALOG_CAPTION = "Parcella - Aufteilungseinstellungen";
const char* const TOO_SMALL = "Die eingestellte Größe ist zu gering.";
const char* const TOO_LARGE = "Die eingestellte Größe ist zu groß.";

// How the test acts on the dialog: as a person would, on the dialog's own thread.
#ifdef _WIN32

HINSTANCE ProgramInstance()
{
    return GetModuleHandleA(nullptr);
}

void PrepareWindowSystem()
{
    INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
    InitCommonControlsEx(&controls);
}

struct OwnWindowSearch {
    const char* caption;
    HWND found;
};

BOOL CALLBACK MatchOwnWindow(HWND window, LPARAM param)
{
    OwnWindowSearch* search = reinterpret_cast<OwnWindowSearch*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char text[256];
    GetWindowTextA(window, text, sizeof(text));
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::string(text) != search->caption)
        return TRUE;
    search->found = window;
    return FALSE;
}

// Only this process's windows: other programs under the same Wine server may show boxes too.
HWND FindOwnWindow(const char* caption)
{
    OwnWindowSearch search = {caption, nullptr};
    EnumWindows(MatchOwnWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool WaitForWindowGone(HWND window)
{
    for (DWORD waited = 0; waited < WAIT_MS; waited += 10) {
        if (!IsWindow(window))
            return true;
        Sleep(10);
    }
    return false;
}

std::string Text(HWND window)
{
    char text[1024];
    int length = GetWindowTextA(window, text, sizeof(text));
    return std::string(text, length > 0 ? length : 0);
}

BOOL CALLBACK CollectChild(HWND child, LPARAM param)
{
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(child);
    return TRUE;
}

std::vector<HWND> Children(HWND window)
{
    std::vector<HWND> children;
    EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&children));
    return children;
}

// The up-down control steps on the arrow keys that reach its buddy field.
void PressArrow(HWND field, bool up)
{
    WPARAM key = up ? VK_UP : VK_DOWN;
    SendMessageA(field, WM_KEYDOWN, key, 0);
    SendMessageA(field, WM_KEYUP, key, 0);
}

// Posted: the dialog manager turns them into the default button's command or IDCANCEL, and a box
// that opens must not hold the test.
void PressEnter(HWND field)
{
    PostMessageA(field, WM_KEYDOWN, VK_RETURN, 0);
}

void PressEscape(HWND field)
{
    PostMessageA(field, WM_KEYDOWN, VK_ESCAPE, 0);
}

void Click(HWND button)
{
    PostMessageA(button, BM_CLICK, 0, 0);
}

void CloseBox(HWND box)
{
    Click(GetDlgItem(box, IDOK));
}

#else

HINSTANCE ProgramInstance()
{
    return LayerProgramInstance();
}

void PrepareWindowSystem()
{
    LayerEnableAutomation();
}

HWND FindOwnWindow(const char* caption)
{
    return LayerFindWindow(nullptr, caption);
}

bool WaitForWindowGone(HWND window)
{
    return LayerWaitForWindowGone(window, WAIT_MS);
}

std::string Text(HWND window)
{
    return LayerWindowText(window);
}

std::vector<HWND> Children(HWND window)
{
    return LayerChildWindows(window);
}

void PressArrow(HWND field, bool up)
{
    LayerPressKey(field, up ? LAYER_KEY_UP : LAYER_KEY_DOWN);
}

// Handed over as the terminal hands them, without waiting: handling input that opens a box lasts
// as long as the box. Enter and Esc go to the active window, here the dialog with its focused field.
void PressEnter(HWND)
{
    LayerInputKey(LAYER_KEY_ENTER, 0);
}

void PressEscape(HWND)
{
    LayerInputKey(LAYER_KEY_ESCAPE, 0);
}

void Click(HWND button)
{
    LayerInputClick(button);
}

void CloseBox(HWND box)
{
    LayerPressKey(box, LAYER_KEY_ENTER);
}

#endif

HWND WaitForWindow(const char* caption)
{
    for (int i = 0; i < (int)WAIT_MS / 10; ++i) {
        HWND window = FindOwnWindow(caption);
        if (window != nullptr)
            return window;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

HWND FindBox()
{
    HWND warning = FindOwnWindow("Warnung");
    return warning != nullptr ? warning : FindOwnWindow("Fehler");
}

bool ShowsText(HWND window, const std::string& text)
{
    for (HWND child : Children(window)) {
        if (Text(child) == text)
            return true;
    }
    return false;
}

// Field and arrow presses (Up when positive, Down when negative) that set one unit.
struct Steps {
    int field;
    int presses;
};

class PartSizeDialogTest : public ::testing::Test {
protected:
    void SetUp() override { PrepareWindowSystem(); }

    void TearDown() override
    {
        if (thread.joinable()) {
            // After a failed expectation: close what is left so that the dialog's thread can end.
            for (int i = 0; i < 100 && !done; ++i) {
                HWND box = FindBox();
                if (box != nullptr)
                    CloseBox(box);
                else if (dialog != nullptr && IsWindow(dialog))
                    PressEscape(Field(IDC_BYTES_EDIT));
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            thread.join();
        }
    }

    // Runs dialog 102 on a thread of its own, as Cleaver's main thread does.
    void Open()
    {
        partSize = 0xDEADBEEF;
        done = false;
        thread = std::thread([this] {
            result = DialogBoxParamA(ProgramInstance(), MAKEINTRESOURCEA(IDD_PART_SIZE), nullptr,
                                     PartSizeDialogProc, reinterpret_cast<LPARAM>(&partSize));
            done = true;
        });
        dialog = WaitForWindow(DIALOG_CAPTION);
        ASSERT_NE(nullptr, dialog) << "dialog 102 did not open";
    }

    HWND Field(int id) { return GetDlgItem(dialog, id); }

    void Press(const Steps& steps)
    {
        for (int i = 0; i < steps.presses; ++i)
            PressArrow(Field(steps.field), true);
        for (int i = 0; i > steps.presses; --i)
            PressArrow(Field(steps.field), false);
    }

    INT_PTR WaitForResult()
    {
        for (int i = 0; i < 1000 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(done) << "the dialog is still open";
        if (!done)
            return -2;
        thread.join();
        return result;
    }

    // The warning over the dialog: shown with this text, closed, and the dialog still open.
    void ExpectWarningAndClose(const char* text)
    {
        HWND box = WaitForWindow("Warnung");
        ASSERT_NE(nullptr, box) << "no warning: " << text;
        EXPECT_TRUE(ShowsText(box, text)) << text;
#ifndef _WIN32
        EXPECT_EQ(MB_ICONWARNING, LayerMessageBoxType(box));
#else
        EXPECT_EQ(dialog, GetWindow(box, GW_OWNER)) << "the warning is not owned by the dialog";
#endif
        CloseBox(box);
        EXPECT_TRUE(WaitForWindowGone(box));
        EXPECT_FALSE(done) << "the dialog ended after the warning";
        EXPECT_TRUE(IsWindow(dialog));
    }

    std::thread thread;
    std::atomic<bool> done{false};
    std::atomic<INT_PTR> result{0};
    uint32_t partSize = 0;
    HWND dialog = nullptr;
};

// Each case: the presses in the fields, then Enter; an accepted size ends the dialog with IDOK and the
// size in the caller's variable, a refused one warns and the dialog stays until Esc.
struct SizeCase {
    const char* name;
    std::vector<Steps> steps;
    uint32_t accepted;      // 0: refused
    const char* warning;    // the refusal's text
};

TEST_F(PartSizeDialogTest, AcceptsSizesFrom18To2GiB)
{
    // One Down from 0 wraps to 1023 in the bytes, kilobytes and megabytes fields.
    const SizeCase cases[] = {
        {"nothing set", {}, 0, TOO_SMALL},
        {"17 bytes", {{IDC_BYTES_EDIT, 17}}, 0, TOO_SMALL},
        {"18 bytes", {{IDC_BYTES_EDIT, 18}}, 18, nullptr},
        {"117 bytes", {{IDC_BYTES_EDIT, 117}}, 117, nullptr},
        {"2 GiB", {{IDC_GIGABYTES_EDIT, 2}}, 2147483648u, nullptr},
        {"2 GiB and 1 byte", {{IDC_GIGABYTES_EDIT, 2}, {IDC_BYTES_EDIT, 1}}, 0, TOO_LARGE},
        {"every field at its top",
         {{IDC_BYTES_EDIT, -1}, {IDC_KILOBYTES_EDIT, -1}, {IDC_MEGABYTES_EDIT, -1}, {IDC_GIGABYTES_EDIT, 2}},
         0, TOO_LARGE},
        {"1 GiB 1023 MiB 1023 KiB 1023 bytes",
         {{IDC_BYTES_EDIT, -1}, {IDC_KILOBYTES_EDIT, -1}, {IDC_MEGABYTES_EDIT, -1}, {IDC_GIGABYTES_EDIT, 1}},
         2147483647u, nullptr},
        {"1 KiB 3 MiB", {{IDC_KILOBYTES_EDIT, 1}, {IDC_MEGABYTES_EDIT, 3}}, 1024u + 3u * 1048576u, nullptr},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open();
        if (HasFatalFailure())
            return;
        for (const Steps& steps : c.steps)
            Press(steps);
        PressEnter(Field(IDC_BYTES_EDIT));
        if (c.accepted != 0) {
            EXPECT_EQ(IDOK, WaitForResult());
            EXPECT_EQ(c.accepted, partSize);
            continue;
        }
        ExpectWarningAndClose(c.warning);
        PressEscape(Field(IDC_BYTES_EDIT));
        EXPECT_EQ(0, WaitForResult());
    }
}

TEST_F(PartSizeDialogTest, FieldsWrapButGigabytesStopAtTheirEnds)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    for (int id : {IDC_BYTES_EDIT, IDC_KILOBYTES_EDIT, IDC_MEGABYTES_EDIT}) {
        PressArrow(Field(id), false);
        EXPECT_EQ("1023", Text(Field(id))) << "field " << id << " down from 0";
        PressArrow(Field(id), true);
        EXPECT_EQ("0", Text(Field(id))) << "field " << id << " up from 1023";
    }
    HWND gigabytes = Field(IDC_GIGABYTES_EDIT);
    PressArrow(gigabytes, true);
    PressArrow(gigabytes, false);
    PressArrow(gigabytes, false);
    EXPECT_EQ("0", Text(gigabytes)) << "gigabytes down from 0";
    for (int i = 0; i < 3; ++i)
        PressArrow(gigabytes, true);
    EXPECT_EQ("2", Text(gigabytes)) << "gigabytes up from 2";

    // A rejected size keeps what was set; OK reads every field afresh, so a correction is enough.
    PressArrow(Field(IDC_BYTES_EDIT), true);
    PressEnter(Field(IDC_BYTES_EDIT));
    ExpectWarningAndClose(TOO_LARGE);
    EXPECT_EQ("2", Text(gigabytes));
    EXPECT_EQ("1", Text(Field(IDC_BYTES_EDIT)));
    PressArrow(gigabytes, false);
    PressArrow(gigabytes, false);
    PressArrow(Field(IDC_BYTES_EDIT), true);
    PressEnter(Field(IDC_BYTES_EDIT));
    ExpectWarningAndClose(TOO_SMALL);
    PressArrow(Field(IDC_MEGABYTES_EDIT), true);
    Click(GetDlgItem(dialog, IDOK));
    EXPECT_EQ(IDOK, WaitForResult());
    EXPECT_EQ(1048576u + 2u, partSize);
}

TEST_F(PartSizeDialogTest, EscAndAbbrechenCancel)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    PressArrow(Field(IDC_BYTES_EDIT), true);
    PressEscape(Field(IDC_BYTES_EDIT));
    EXPECT_EQ(0, WaitForResult());

    Open();
    ASSERT_FALSE(HasFatalFailure());
    PressArrow(Field(IDC_MEGABYTES_EDIT), true);
    Click(GetDlgItem(dialog, IDCANCEL));
    EXPECT_EQ(0, WaitForResult());
}

// A field whose text is no number of its spinner's range makes the spinner report an error: the
// dialog ends with -1 and shows nothing itself.
TEST_F(PartSizeDialogTest, SpinnerErrorEndsWithMinusOne)
{
    Open();
    ASSERT_FALSE(HasFatalFailure());
    PressArrow(Field(IDC_BYTES_EDIT), true);
    SetWindowTextA(Field(IDC_MEGABYTES_EDIT), "5000");
    PressEnter(Field(IDC_BYTES_EDIT));
    EXPECT_EQ(-1, WaitForResult());
    EXPECT_EQ(nullptr, FindBox());
}

}  // namespace
