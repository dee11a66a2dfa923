// Texts in the encoding of the user's locale. The C library's conversion (iconv with //TRANSLIT)
// spells most characters that an encoding lacks, but its tables depend on the locale: the C locale
// has "?" for ö and à, most others "o" for ö. The programs' texts are German, so the umlauts come out
// as German writes them without umlauts (oe); for what the locale's own tables cannot spell, those of
// C.UTF-8, which take the accents off letters, are asked next.
#include <locale.h>

#include <climits>
#include <cwchar>
#include <mutex>
#include <unordered_map>

#include "layer/text/encoding_conversion.h"
#include "layer/text/locale_text.h"
#include "layer/text/windows1252_text.h"

namespace {

struct Spelling {
    wchar_t letter;
    const wchar_t* spelled;
};

const Spelling UMLAUTS[] = {
    {L'\u00E4', L"ae"}, {L'\u00F6', L"oe"}, {L'\u00FC', L"ue"},
    {L'\u00C4', L"Ae"}, {L'\u00D6', L"Oe"}, {L'\u00DC', L"Ue"},
};

// The character in the codeset by iconv's transliteration under the calling thread's locale; empty
// when iconv has only its '?'.
std::string IconvSpelling(wchar_t c, const std::string& codeset)
{
    std::string bytes;
    std::string character((const char*)&c, sizeof c);
    if (!ConvertEncoding(character, codeset, "WCHAR_T", LackingCharacter::Transliterate, &bytes) || bytes == "?")
        return "";
    return bytes;
}

// The same with the tables of C.UTF-8, where the system has that locale.
std::string AccentFreeSpelling(wchar_t c, const std::string& codeset)
{
    static locale_t plain = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    if (plain == (locale_t)0)
        return "";
    locale_t previous = uselocale(plain);
    std::string bytes = IconvSpelling(c, codeset);
    uselocale(previous);
    return bytes;
}

// Bytes of the locale's encoding as wide characters; empty when they are none.
std::wstring WideFromLocale(const std::string& bytes)
{
    std::wstring wide;
    mbstate_t state = {};
    size_t at = 0;
    while (at < bytes.size()) {
        wchar_t c;
        size_t used = mbrtowc(&c, bytes.data() + at, bytes.size() - at, &state);
        if (used == (size_t)-1 || used == (size_t)-2)
            return L"";
        wide.push_back(c);
        at += used == 0 ? 1 : used;
    }
    return wide;
}

bool AllShown(const std::wstring& text)
{
    for (wchar_t c : text) {
        if (!LocaleShows(c))
            return false;
    }
    return !text.empty();
}

std::wstring SpellingOf(wchar_t c, const std::string& codeset)
{
    for (const Spelling& umlaut : UMLAUTS) {
        if (umlaut.letter == c)
            return umlaut.spelled;
    }
    std::wstring spelled = WideFromLocale(IconvSpelling(c, codeset));
    if (!AllShown(spelled))
        spelled = WideFromLocale(AccentFreeSpelling(c, codeset));
    return AllShown(spelled) ? spelled : L"?";
}

// Each character is spelled once per encoding; the presenter asks for the same texts every frame.
std::wstring CachedSpellingOf(wchar_t c, const std::string& codeset)
{
    static std::mutex lock;
    static std::string cachedCodeset;
    static std::unordered_map<wchar_t, std::wstring> spellings;
    std::lock_guard<std::mutex> held(lock);
    if (codeset != cachedCodeset) {
        spellings.clear();
        cachedCodeset = codeset;
    }
    auto found = spellings.find(c);
    if (found == spellings.end())
        found = spellings.emplace(c, SpellingOf(c, codeset)).first;
    return found->second;
}

}  // namespace

bool LocaleShows(wchar_t c)
{
    char bytes[MB_LEN_MAX];
    mbstate_t state = {};
    return wcrtomb(bytes, c, &state) != (size_t)-1;
}

std::wstring ShowableText(const std::wstring& text)
{
    std::string codeset = LocaleCodeset();
    if (codeset == "UTF-8")
        return text;
    std::wstring shown;
    shown.reserve(text.size());
    for (wchar_t c : text) {
        if (c < 0x80 || LocaleShows(c))
            shown.push_back(c);
        else
            shown += CachedSpellingOf(c, codeset);
    }
    return shown;
}

namespace {

std::string ByteEscape(unsigned char byte)
{
    const char* digits = "0123456789abcdef";
    return std::string("\\x") + digits[byte >> 4] + digits[byte & 0xF];
}

bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}

}  // namespace

std::string LocaleTextFromWindows1252(const std::string& text)
{
    std::string bytes;
    mbstate_t state = {};
    for (wchar_t c : ShowableText(WideFromWindows1252(text))) {
        char encoded[MB_LEN_MAX];
        size_t length = wcrtomb(encoded, c, &state);
        if (length == (size_t)-1) {
            bytes.push_back('?');
            state = {};
        } else {
            bytes.append(encoded, length);
        }
    }
    return bytes;
}

std::string VisibleTextFromWindows1252(const std::string& text)
{
    std::string shown, run;
    for (char c : text) {
        wchar_t wide = WideFromWindows1252(std::string(1, c))[0];
        if (!IsControl(wide) && wide != 0xFFFD) {
            run += c;
            continue;
        }
        shown += LocaleTextFromWindows1252(run) + ByteEscape((unsigned char)c);
        run.clear();
    }
    return shown + LocaleTextFromWindows1252(run);
}

std::string VisibleName(const std::string& bytes)
{
    std::string shown;
    mbstate_t state = {};
    size_t at = 0;
    while (at < bytes.size()) {
        wchar_t c;
        size_t used = mbrtowc(&c, bytes.data() + at, bytes.size() - at, &state);
        if (used == (size_t)-1 || used == (size_t)-2) {
            shown += ByteEscape((unsigned char)bytes[at]);
            state = {};
            ++at;
            continue;
        }
        if (used == 0)
            used = 1;
        if (IsControl(c)) {
            for (size_t i = 0; i < used; ++i)
                shown += ByteEscape((unsigned char)bytes[at + i]);
        } else {
            shown.append(bytes, at, used);
        }
        at += used;
    }
    return shown;
}
