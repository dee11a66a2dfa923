// A process with neither a terminal to draw in nor automation: no dialog can be made, and message
// boxes go to standard error in UTF-8 and answer 0.
#include "window_test_support.h"

namespace {

int procCalls = 0;

INT_PTR CALLBACK CountingProc(HWND window, UINT message, WPARAM, LPARAM)
{
    ++procCalls;
    if (message == WM_INITDIALOG)
        EndDialog(window, 0);
    return TRUE;
}

TEST(NoPresenter, DialogBoxParamAnswersMinusOneWithoutCallingTheProcedure)
{
    ASSERT_FALSE(LayerAutomationEnabled());
    ASSERT_FALSE(PresenterActive());
    EXPECT_EQ(DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCE(PROGRESS_DIALOG), nullptr,
                              CountingProc, 0),
              -1);
    EXPECT_EQ(procCalls, 0);
    EXPECT_TRUE(LayerTopLevelWindows().empty());
}

TEST(NoPresenter, MessageBoxWritesCaptionAndTextToStandardErrorAndAnswersZero)
{
    struct Case {
        const char* caption;
        const char* text;
        UINT type;
        const char* expected;  // UTF-8
    };
    const Case cases[] = {
        {"Fehler", "Die Datei ist größer als 2 GiB.", MB_ICONERROR,
         "Fehler: Die Datei ist gr\xC3\xB6\xC3\x9F" "er als 2 GiB.\n"},
        {"Warnung", "Sind Sie sicher?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
         "Warnung: Sind Sie sicher?\n"},
        {"Information", "\x80 5 \x81", MB_ICONINFORMATION,
         "Information: \xE2\x82\xAC 5 \xEF\xBF\xBD\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, c.text, c.caption, c.type);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, 0) << c.caption;
        EXPECT_EQ(written, c.expected) << c.caption;
    }
    EXPECT_TRUE(LayerTopLevelWindows().empty()) << "no box was made";
}

TEST(NoPresenter, InitCommonControlsExChecksTheRecordsSize)
{
    INITCOMMONCONTROLSEX init = {sizeof(INITCOMMONCONTROLSEX), ICC_UPDOWN_CLASS};
    EXPECT_EQ(sizeof init, 8u);
    EXPECT_EQ(InitCommonControlsEx(&init), TRUE);
    init.dwSize = 12;
    EXPECT_EQ(InitCommonControlsEx(&init), FALSE);
    EXPECT_EQ(InitCommonControlsEx(nullptr), FALSE);
}

}  // namespace
