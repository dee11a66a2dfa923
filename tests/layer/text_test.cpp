// The layer's text services: Windows-convention formatting (argument widths, precision, the buffer
// limits), copying and appending, and the conversion between encodings that its tools share.
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>

#include <gtest/gtest.h>

#include "parcella_layer.h"
#include "layer/text/encoding_conversion.h"
#include "layer/text/locale_text.h"

namespace {

// Formats through wvsprintfA and through LayerFormatV with room to spare; both must agree.
std::string Format(const char* format, ...)
{
    char windows[1100];
    char sized[1100];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int stored = wvsprintfA(windows, format, args);
    int written = LayerFormatV(sized, sizeof sized, format, again);
    va_end(again);
    va_end(args);
    EXPECT_EQ(stored, static_cast<int>(strlen(windows))) << format;
    EXPECT_EQ(stored, written) << format;
    EXPECT_STREQ(windows, sized) << format;
    return windows;
}

TEST(Formatting, WindowsConventions)
{
    const DWORD allBits = 0xFFFFFFFFu;
    const uint64_t fiveGiB = 5ull * 1024 * 1024 * 1024;
    struct Case {
        std::string actual;
        const char* expected;
    };
    const Case cases[] = {
        {Format("%lu", allBits), "4294967295"},
        {Format("%u", 0u), "0"},
        {Format("%d|%ld", -5, static_cast<LONG>(INT32_MIN)), "-5|-2147483648"},
        {Format("%I64u", fiveGiB), "5368709120"},
        {Format("%I64d|%llu", static_cast<int64_t>(-1), static_cast<uint64_t>(UINT64_MAX)), "-1|18446744073709551615"},
        // 32-bit and 64-bit arguments side by side are each read with their own width.
        {Format("%lu %I64u %lu %u", 1u, fiveGiB, allBits, 3u), "1 5368709120 4294967295 3"},
        {Format(".pz%.5lu", 7u), ".pz00007"},
        {Format("%.5lu", 123456u), "123456"},
        {Format("%.2lu:%.2lu", 5u, 59u), "05:59"},
        {Format("%lx|%X|%08X|%#x", 0xDEADBEEFu, 255u, 255u, 26u), "deadbeef|FF|000000FF|0x1a"},
        {Format("[%5d][%-5d][%05d][%+d]", 42, 42, -42, 7), "[   42][42   ][-0042][+7]"},
        {Format("[%8.5lu]", 42u), "[   00042]"},
        {Format("[%s][%-6s][%6s][%.2s]", "abc", "ab", "ab", "abc"), "[abc][ab    ][    ab][ab]"},
        {Format("%c%c|%s", 'o', 'k', static_cast<const char*>(nullptr)), "ok|(null)"},
        {Format("100%% %u%%", 50u), "100% 50%"},
        {Format("Parcella - Überprüfung (%u%%)", 66u), "Parcella - \xDC"
                                                       "berpr\xFC"
                                                       "fung (66%)"},
        {Format("%q|%"), "%q|%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(c.expected), c.actual);
}

TEST(Formatting, BufferLimits)
{
    // wsprintfA stores at most 1024 bytes, the zero included, as on Windows.
    std::string longText(2000, 'a');
    std::vector<char> buffer(2048, 'z');
    EXPECT_EQ(1023, wsprintfA(buffer.data(), "%s", longText.c_str()));
    EXPECT_EQ(std::string(1023, 'a'), std::string(buffer.data()));
    EXPECT_EQ('z', buffer[1024]);
    EXPECT_EQ(1022, wsprintfA(buffer.data(), "%s", std::string(1022, 'b').c_str()));
    EXPECT_EQ(1022u, strlen(buffer.data()));

    // LayerFormatV keeps to its size and always terminates; a cut text answers -1.
    struct Case {
        size_t size;
        int result;
        const char* stored;
    };
    const Case cases[] = {{4, 3, "abc"}, {3, -1, "ab"}, {1, -1, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        char small[8];
        memset(small, 'z', sizeof small);
        auto format = [&](const char* f, ...) {
            va_list args;
            va_start(args, f);
            int result = LayerFormatV(small, c.size, f, args);
            va_end(args);
            return result;
        };
        EXPECT_EQ(c.result, format("%s", "abc"));
        EXPECT_STREQ(c.stored, small);
        EXPECT_EQ('z', small[c.size]);
    }
}

TEST(TextRoutines, CopyAppendAndLength)
{
    char buffer[32];
    EXPECT_EQ(buffer, lstrcpyA(buffer, "Teil"));
    EXPECT_EQ(buffer, lstrcatA(buffer, "datei"));
    EXPECT_STREQ("Teildatei", buffer);
    EXPECT_EQ(9, lstrlenA(buffer));
    EXPECT_EQ(0, lstrlenA(nullptr));
    EXPECT_EQ(nullptr, lstrcpyA(buffer, nullptr));
    EXPECT_STREQ("Teildatei", buffer);
}

// Conversions as the tools make them, in the C.UTF-8 locale so that the transliteration is the same
// on every machine (UTF-8 texts as bytes: the compiler writes literals in Windows-1252). A text
// longer than the converter's chunk converts whole.
TEST(EncodingConversion, ConvertsFailsAndTransliterates)
{
    locale_t plain = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    ASSERT_NE((locale_t)0, plain);
    locale_t previous = uselocale(plain);
    std::string umlauts(300, '\xE4');
    std::string umlautsUtf8;
    for (int i = 0; i < 300; ++i)
        umlautsUtf8 += "\xC3\xA4";
    struct Case {
        const char* what;
        std::string text;
        const char* to;
        const char* from;
        LackingCharacter lacking;
        bool converts;
        std::string result;
    } cases[] = {
        {"to UTF-8",
         "Gr\xF6\xDF"
         "e \x80",
         "UTF-8", "CP1252", LackingCharacter::Fail, true,
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC"},
        {"from UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e \xE2\x82\xAC",
         "CP1252", "UTF-8", LackingCharacter::Fail, true,
         "Gr\xF6\xDF"
         "e \x80"},
        {"longer than a chunk", umlauts, "UTF-8", "CP1252", LackingCharacter::Fail, true, umlautsUtf8},
        {"empty", "", "UTF-8", "CP1252", LackingCharacter::Fail, true, ""},
        {"a lacking character",
         "Gr\xF6\xDF"
         "e",
         "ASCII", "CP1252", LackingCharacter::Fail, false, ""},
        {"transliterated",
         "Gr\xF6\xDF"
         "e \x80",
         "ASCII", "CP1252", LackingCharacter::Transliterate, true, "Grosse EUR"},
        {"Omega into Windows-1252", "\xCE\xA9", "CP1252", "UTF-8", LackingCharacter::Fail, false, ""},
        {"a byte Windows-1252 leaves unassigned", "a\x81", "UTF-8", "CP1252", LackingCharacter::Transliterate, false,
         ""},
        {"not UTF-8", "\xC3", "CP1252", "UTF-8", LackingCharacter::Fail, false, ""},
        {"an unknown encoding", "a", "NO-SUCH-ENCODING", "CP1252", LackingCharacter::Fail, false, ""},
    };
    for (const Case& c : cases) {
        std::string result = "untouched";
        EXPECT_EQ(c.converts, ConvertEncoding(c.text, c.to, c.from, c.lacking, &result)) << c.what;
        EXPECT_EQ(c.converts ? c.result : std::string("untouched"), result) << c.what;
    }
    EXPECT_EQ("UTF-8", LocaleCodeset());
    uselocale(previous);
    freelocale(plain);
}

// In the C locale (ASCII) the terminal's texts lose no letter: umlauts as German writes them without,
// accents taken off where the locale's own tables have only "?", signs and box lines in ASCII; only
// what nothing spells becomes "?".
TEST(LocaleText, WhatTheLocaleLacksIsSpelledNeverDropped)
{
    locale_t ascii = newlocale(LC_CTYPE_MASK, "C", (locale_t)0);
    ASSERT_NE((locale_t)0, ascii);
    locale_t previous = uselocale(ascii);
    struct Case {
        const wchar_t* text;
        const wchar_t* shown;
    } cases[] = {
        {L"Gr\u00F6\u00DFe der Teildateien", L"Groesse der Teildateien"},
        {L"\u00C4 \u00D6 \u00DC \u00E4 \u00FC", L"Ae Oe Ue ae ue"},
        {L"voil\u00E0", L"voila"},
        {L"73 \u00D7 11", L"73 x 11"},
        {L"\u2500\u2500", L"--"},
        {L"\u4E2D", L"?"},
        {L"plain", L"plain"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.shown), ShowableText(c.text));
    EXPECT_EQ("Groesse", LocaleTextFromWindows1252("Gr\xF6\xDF"
                                                   "e"));
    uselocale(previous);
    freelocale(ascii);
}

// Lines for the terminal show every control character as an escape, in UTF-8 and in the C locale:
// C0, DEL and C1 (which some terminals act on as well), bytes Windows-1252 leaves unassigned, and
// bytes of a name that are no character of the locale's encoding.
TEST(LocaleText, ControlCharactersAreShownAsEscapes)
{
    struct Case {
        const char* locale;
        const char* ansi;  // Windows-1252
        const char* ansiShown;
        const char* name;  // a file system name
        const char* nameShown;
    } cases[] = {
        {"C.UTF-8",
         "a\x1b]0;x\x07"
         "b",
         "a\\x1b]0;x\\x07b", "a\x1b[2Jb\n", "a\\x1b[2Jb\\x0a"},
        {"C.UTF-8", "\x7f\x81\x8d\xFC\x80", "\\x7f\\x81\\x8d\xC3\xBC\xE2\x82\xAC",
         "\xC2\x9B"
         "1m \xC3\xBC",
         "\\xc2\\x9b"
         "1m \xC3\xBC"},
        {"C.UTF-8", "tab\there", "tab\\x09here", "bad \xFC\xC3", "bad \\xfc\\xc3"},
        {"C",
         "Gr\xF6\xDF"
         "e\x1b",
         "Groesse\\x1b", "Gr\xC3\xB6", "Gr\\xc3\\xb6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ansi);
        locale_t locale = newlocale(LC_CTYPE_MASK, c.locale, (locale_t)0);
        ASSERT_NE((locale_t)0, locale);
        locale_t previous = uselocale(locale);
        EXPECT_EQ(c.ansiShown, VisibleTextFromWindows1252(c.ansi));
        EXPECT_EQ(c.nameShown, VisibleName(c.name));
        uselocale(previous);
        freelocale(locale);
    }
}

}  // namespace
