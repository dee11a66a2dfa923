// A process with neither a terminal to draw in nor automation: no dialog can be made, and message
// boxes go to standard error in the locale's encoding and answer 0.
#include <clocale>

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

// The person learns why nothing appears: the dialog's title, where it has one, and that it needs a
// terminal.
TEST(NoPresenter, DialogBoxParamAnswersMinusOneWithoutCallingTheProcedure)
{
    ASSERT_FALSE(LayerAutomationEnabled());
    ASSERT_FALSE(PresenterActive());
    const std::string needsTerminal = "Dieses Fenster kann nur in einem Terminal angezeigt werden.\n";
    const std::pair<int, std::string> cases[] = {
        {PROGRESS_DIALOG, needsTerminal},
        {PART_SIZE_DIALOG, std::string(PART_SIZE_CAPTION) + ": " + needsTerminal},
    };
    for (const auto& [dialog, expected] : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(DialogBoxParamA(LayerProgramInstance(), MAKEINTRESOURCE(dialog), nullptr, CountingProc, 0), -1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected) << dialog;
    }
    EXPECT_EQ(procCalls, 0);
    EXPECT_TRUE(LayerTopLevelWindows().empty());
}

// One line each, in the encoding of the locale: what a UTF-8 terminal shows as it is, the C locale
// spells in ASCII (umlauts as German writes them without, ß as ss, à as a), never dropping a letter.
TEST(NoPresenter, MessageBoxWritesCaptionAndTextToStandardErrorAndAnswersZero)
{
    struct Case {
        const char* locale;
        const char* caption;
        const char* text;
        UINT type;
        const char* expected;
    };
    const Case cases[] = {
        {"C.UTF-8", "Fehler", "Die Datei ist größer als 2 GiB.", MB_ICONERROR,
         "Fehler: Die Datei ist gr\xC3\xB6\xC3\x9F"
         "er als 2 GiB.\n"},
        {"C.UTF-8", "Warnung", "Sind Sie sicher?", MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2,
         "Warnung: Sind Sie sicher?\n"},
        {"C.UTF-8", "Information", "\x80 5 \x81", MB_ICONINFORMATION, "Information: \xE2\x82\xAC 5 \xEF\xBF\xBD\n"},
        {"C.UTF-8", "Zusammenfassung", "in:\n\n10 Teildateien à 117 Bytes\r\n\r\nDauer", MB_ICONINFORMATION,
         "Zusammenfassung: in: 10 Teildateien \xC3\xA0 117 Bytes Dauer\n"},
        {"C", "Fehler", "Öffnen, Größe, Überprüfung, zusammengefügt, wäre", MB_ICONERROR,
         "Fehler: Oeffnen, Groesse, Ueberpruefung, zusammengefuegt, waere\n"},
        {"C", "Zusammenfassung", "10 Teildateien à 117 Bytes × 2 \x80", MB_ICONINFORMATION,
         "Zusammenfassung: 10 Teildateien a 117 Bytes x 2 EUR\n"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        testing::internal::CaptureStderr();
        int answer = MessageBoxA(nullptr, c.text, c.caption, c.type);
        std::string written = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, 0) << c.caption;
        EXPECT_EQ(written, c.expected) << c.locale << ": " << c.text;
    }
    setlocale(LC_CTYPE, "C");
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
