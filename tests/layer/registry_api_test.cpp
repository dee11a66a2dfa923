// The layer's registry functions behave as the Windows ones do where the programs (and the tools)
// rely on them: names without regard to case, the default value, lengths, enumeration, deletion.
#include <algorithm>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "parcella_layer.h"
#include "registry_test_helpers.h"
#include "test_support.h"

namespace {

class RegistryApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        UsePrivateStore(JoinPath(folder.path, "registry.db"));
    }
    void TearDown() override
    {
        RemoveTempFolder(&folder);
    }

    static HKEY Create(HKEY parent, const char* path, DWORD* disposition = nullptr)
    {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, RegCreateKeyExA(parent, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                                 nullptr, &key, disposition))
            << path;
        return key;
    }
    static LSTATUS Open(HKEY parent, const char* path, REGSAM access, HKEY* key)
    {
        return RegOpenKeyExA(parent, path, 0, access, key);
    }
    static LSTATUS SetBytes(HKEY key, const char* name, DWORD type, const std::string& bytes)
    {
        return RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                              static_cast<DWORD>(bytes.size()));
    }
    TempFolder folder;
};

std::vector<std::string> SubkeyNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof(name);
        LSTATUS status = RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, status);
        if (status != ERROR_SUCCESS)
            break;
        EXPECT_EQ(strlen(name), length);
        names.push_back(name);
    }
    return names;
}

std::vector<std::string> ValueNames(HKEY key)
{
    std::vector<std::string> names;
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD length = sizeof(name);
        LSTATUS status = RegEnumValueA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        EXPECT_EQ(ERROR_SUCCESS, status);
        if (status != ERROR_SUCCESS)
            break;
        names.push_back(name);
    }
    return names;
}

}  // namespace

TEST_F(RegistryApi, NamesCompareWithoutRegardToCaseInWindows1252)
{
    struct NameCase {
        const char* stored;
        const char* asked;
        bool same;
    };
    const NameCase cases[] = {
        {"Datei", "dATEI", true},
        {"Größe ÄÖÜ", "gRöSSE äöü", false},  // ß has no capital: "SS" is another name
        {"Größe ÄÖÜ", "GRÖße äöü", true},
        {"\xC0\xC1\xC2\xC3\xC4\xC5\xC6\xC7\xC8\xC9\xCA\xCB\xCC\xCD\xCE\xCF\xD0\xD1\xD2\xD3\xD4\xD5\xD6",
         "\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0\xF1\xF2\xF3\xF4\xF5\xF6", true},
        {"\xD8\xD9\xDA\xDB\xDC\xDD\xDE", "\xF8\xF9\xFA\xFB\xFC\xFD\xFE", true},
        {"Š Œ Ž Ÿ", "š œ ž ÿ", true},
        {"×", "÷", false},      // 0xD7 and 0xF7 are signs, not letters
        {"[@]", "{`}", false},  // ASCII signs 0x20 apart
    };
    HKEY software = Create(HKEY_CURRENT_USER, "Software");
    int n = 0;
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.asked);
        std::string parent = "Case " + std::to_string(n++);
        HKEY base = Create(software, parent.c_str());
        HKEY stored = Create(base, c.stored);
        ASSERT_EQ(ERROR_SUCCESS, SetBytes(stored, c.stored, REG_SZ, "x"));

        HKEY asked = nullptr;
        EXPECT_EQ(c.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND, Open(base, c.asked, KEY_READ, &asked));
        EXPECT_EQ(c.same ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND,
                  RegQueryValueExA(stored, c.asked, nullptr, nullptr, nullptr, nullptr));
        if (asked != nullptr)
            RegCloseKey(asked);

        // Asking with the other case opens the same key and rewrites the same value; both keep
        // the case they were made with.
        DWORD disposition = 0;
        HKEY again = Create(base, c.asked, &disposition);
        EXPECT_EQ(c.same ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY, disposition);
        ASSERT_EQ(ERROR_SUCCESS, SetBytes(stored, c.asked, REG_SZ, "y"));
        std::vector<std::string> expectedKeys = {c.stored};
        std::vector<std::string> expectedValues = {c.stored};
        if (!c.same) {
            expectedKeys.push_back(c.asked);
            expectedValues.push_back(c.asked);
        }
        std::vector<std::string> keys = SubkeyNames(base);
        std::sort(keys.begin(), keys.end());
        std::sort(expectedKeys.begin(), expectedKeys.end());
        EXPECT_EQ(expectedKeys, keys);
        EXPECT_EQ(expectedValues, ValueNames(stored));
        RegCloseKey(again);
        RegCloseKey(stored);
        RegCloseKey(base);
    }
    RegCloseKey(software);
}

TEST_F(RegistryApi, TheUnnamedDefaultValue)
{
    HKEY key = Create(HKEY_CLASSES_ROOT, ".pz00000");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, nullptr, REG_SZ, std::string("Typ\0", 4)));
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, "Named", REG_SZ, std::string("other\0", 6)));

    // A null and an empty name are the same value.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        char data[16];
        DWORD length = sizeof(data);
        DWORD type = REG_NONE;
        ASSERT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &length));
        EXPECT_EQ(REG_SZ, type);
        EXPECT_EQ(std::string("Typ\0", 4), std::string(data, length));
    }
    EXPECT_EQ((std::vector<std::string>{"", "Named"}), ValueNames(key));
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteValueA(key, ""));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteValueA(key, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, "Named", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
}

TEST_F(RegistryApi, QueryKeepsTypesAndBytesAndReportsLengths)
{
    struct Stored {
        const char* name;
        DWORD type;
        std::string bytes;
    };
    const Stored values[] = {
        {"empty", REG_BINARY, std::string()},
        {"zeros inside", REG_BINARY, std::string("\0\x01\0\xFF\0", 5)},
        {"text without its zero", REG_SZ, "abc"},
        {"dword of 8 bytes", REG_DWORD, std::string("\x20\0\0\0\0\0\0\0", 8)},
        {"own type", 0x1234u, "q"},
    };
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Lengths");
    for (const Stored& v : values)
        ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, v.name, v.type, v.bytes));

    for (const Stored& v : values) {
        SCOPED_TRACE(v.name);
        DWORD size = static_cast<DWORD>(v.bytes.size());
        // No buffer: only the length.
        DWORD type = REG_NONE;
        DWORD length = 999;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, v.name, nullptr, &type, nullptr, &length));
        EXPECT_EQ(v.type, type);
        EXPECT_EQ(size, length);
        // Just enough room.
        char data[16];
        memset(data, '#', sizeof(data));
        length = size;
        EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(key, v.name, nullptr, &type, reinterpret_cast<BYTE*>(data), &length));
        EXPECT_EQ(v.bytes, std::string(data, length));
        EXPECT_EQ('#', data[size]);
        // One byte short: the length needed.
        if (size > 0) {
            length = size - 1;
            EXPECT_EQ(ERROR_MORE_DATA,
                      RegQueryValueExA(key, v.name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &length));
            EXPECT_EQ(size, length);
        }
    }
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(key, "missing", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
}

TEST_F(RegistryApi, Enumeration)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, "Software\\Enum");
    for (const char* name : {"b", "Ä", "A", "c"})
        RegCloseKey(Create(key, name));
    // Subkeys in name order without regard to case; past the last one, no more items.
    EXPECT_EQ((std::vector<std::string>{"A", "b", "c", "Ä"}), SubkeyNames(key));
    char name[8];
    DWORD length = sizeof(name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumKeyExA(key, 4, name, &length, nullptr, nullptr, nullptr, nullptr));
    // The name and its zero must fit.
    length = 1;
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    length = 2;
    EXPECT_EQ(ERROR_SUCCESS, RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(1u, length);
    EXPECT_STREQ("A", name);

    // Values in the order they were first written; rewriting one keeps its place.
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, "zweiter", REG_SZ, "2"));
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, "Erster", REG_DWORD, "1234"));
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(key, "ZWEITER", REG_BINARY, "22"));
    EXPECT_EQ((std::vector<std::string>{"zweiter", "Erster"}), ValueNames(key));
    char data[8];
    DWORD type = REG_NONE;
    length = sizeof(name);
    DWORD dataLength = 1;
    EXPECT_EQ(ERROR_MORE_DATA,
              RegEnumValueA(key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength));
    EXPECT_EQ(2u, dataLength);
    length = sizeof(name);
    dataLength = sizeof(data);
    EXPECT_EQ(ERROR_SUCCESS,
              RegEnumValueA(key, 0, name, &length, nullptr, &type, reinterpret_cast<BYTE*>(data), &dataLength));
    EXPECT_EQ(REG_BINARY, type);
    EXPECT_EQ("22", std::string(data, dataLength));
    length = 7;  // "zweiter" needs 8 with its zero
    EXPECT_EQ(ERROR_MORE_DATA, RegEnumValueA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    length = sizeof(name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS, RegEnumValueA(key, 2, name, &length, nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(key);
}

TEST_F(RegistryApi, CreateMakesEveryMissingKeyOfThePath)
{
    DWORD disposition = 0;
    HKEY deep = Create(HKEY_CURRENT_USER, "Software\\A\\B\\C", &disposition);
    EXPECT_EQ(REG_CREATED_NEW_KEY, disposition);
    RegCloseKey(deep);
    for (const char* path : {"Software\\A", "Software\\A\\B", "software\\a\\b\\c\\"}) {
        HKEY key = nullptr;
        EXPECT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, path, KEY_READ, &key)) << path;
        RegCloseKey(key);
    }
    deep = Create(HKEY_CURRENT_USER, "Software\\A\\B\\C", &disposition);
    EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);

    // A null or empty subkey is the key itself.
    for (const char* self : {static_cast<const char*>(nullptr), ""}) {
        HKEY same = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, Open(deep, self, KEY_ALL_ACCESS, &same));
        ASSERT_EQ(ERROR_SUCCESS, SetBytes(same, self == nullptr ? "via null" : "via empty", REG_SZ, "x"));
        RegCloseKey(same);
    }
    EXPECT_EQ((std::vector<std::string>{"via null", "via empty"}), ValueNames(deep));
    RegCloseKey(deep);

    // Paths with empty names or names longer than Windows allows make nothing.
    const std::string tooLong = "Software\\" + std::string(256, 'n');
    for (const char* bad : {"\\Software\\X", "Software\\\\X", tooLong.c_str()}) {
        HKEY key = nullptr;
        EXPECT_NE(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CURRENT_USER, bad, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        EXPECT_EQ(nullptr, key);
    }
    HKEY software = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software", KEY_READ, &software));
    EXPECT_EQ((std::vector<std::string>{"A"}), SubkeyNames(software));
    RegCloseKey(software);
}

TEST_F(RegistryApi, DeleteKey)
{
    HKEY parent = Create(HKEY_LOCAL_MACHINE, "Software\\Parent");
    HKEY child = Create(parent, "Child");
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(child, "Wert", REG_DWORD, "abcd"));
    ASSERT_EQ(ERROR_SUCCESS, SetBytes(parent, "Wert", REG_DWORD, "abcd"));
    RegCloseKey(child);

    // A key with subkeys stays, with its values.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Parent"));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(parent, "Wert", nullptr, nullptr, nullptr, nullptr));
    // A leaf goes with its values: made again, it has none.
    EXPECT_EQ(ERROR_SUCCESS, RegDeleteKeyA(parent, "CHILD"));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegDeleteKeyA(parent, "Child"));
    child = Create(parent, "Child");
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, RegQueryValueExA(child, "Wert", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(child);
    // The roots cannot go.
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, ""));
    RegCloseKey(parent);
}

TEST_F(RegistryApi, HandleOfADeletedKey)
{
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Doomed");
    ASSERT_EQ(ERROR_SUCCESS, RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Doomed"));
    // The handle refers to the deleted key, also once a new key has the same path.
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Doomed"));
    HKEY sub = nullptr;
    char name[16];
    DWORD length = sizeof(name);
    EXPECT_EQ(ERROR_KEY_DELETED, RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_KEY_DELETED, SetBytes(key, "x", REG_SZ, "x"));
    EXPECT_EQ(ERROR_KEY_DELETED, RegEnumKeyExA(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_KEY_DELETED, RegCreateKeyExA(key, "Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegCloseKey(key));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RegistryApi, HandlesAllowWhatTheyWereOpenedFor)
{
    RegCloseKey(Create(HKEY_CURRENT_USER, "Software\\Rights"));
    HKEY reading = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\Rights", KEY_READ, &reading));
    EXPECT_EQ(ERROR_ACCESS_DENIED, SetBytes(reading, "x", REG_SZ, "x"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteValueA(reading, "x"));
    HKEY setting = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\Rights", KEY_SET_VALUE, &setting));
    EXPECT_EQ(ERROR_SUCCESS, SetBytes(setting, "x", REG_SZ, "x"));
    EXPECT_EQ(ERROR_ACCESS_DENIED, RegQueryValueExA(setting, "x", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, RegQueryValueExA(reading, "x", nullptr, nullptr, nullptr, nullptr));
    RegCloseKey(reading);
    RegCloseKey(setting);
}

TEST_F(RegistryApi, ThreadsShareTheStoreAndTheHandleTable)
{
    const int threads = 8;
    const int keysEach = 100;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t]() {
            for (int i = 0; i < keysEach; ++i) {
                std::string path = "Software\\Threads\\T" + std::to_string(t) + "-" + std::to_string(i);
                HKEY key = Create(HKEY_CURRENT_USER, path.c_str());
                EXPECT_EQ(ERROR_SUCCESS, SetBytes(key, "Owner", REG_SZ, path));
                EXPECT_EQ(ERROR_SUCCESS, RegCloseKey(key));
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    HKEY all = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, Open(HKEY_CURRENT_USER, "Software\\Threads", KEY_READ, &all));
    std::vector<std::string> names = SubkeyNames(all);
    RegCloseKey(all);
    ASSERT_EQ(size_t(threads * keysEach), names.size());
    for (const std::string& name : names) {
        StoredValue owner = ReadValue(HKEY_CURRENT_USER, "Software\\Threads\\" + name, "Owner");
        EXPECT_EQ("Software\\Threads\\" + name, std::string(owner.bytes.begin(), owner.bytes.end()));
    }
}
