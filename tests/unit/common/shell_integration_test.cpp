// The Explorer integration's entries under HKEY_CLASSES_ROOT, read back byte for byte: the Linux
// layer's store, or Wine's registry, with the same expectations.
#include "shell_integration.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "registry_test_helpers.h"
#include "test_support.h"

namespace {

#define FILE_TYPE_KEY START_PART_PROGID
#define SPLIT_VERB_KEY "*\\shell\\Datei_splitten"
// "ü" is the byte 0xFC.
#define ASSEMBLE_VERB                                                                                                  \
    "&Teildateien_zusammenf\xFC"                                                                                       \
    "gen"

class ShellIntegration : public ::testing::Test {
protected:
    void SetUp() override
    {
        original = std::filesystem::current_path();
        MakeTempFolder(&folder);
        UsePrivateStore(JoinPath(folder.path, "registry.db"));
        RemoveEntries();
    }
    void TearDown() override
    {
        RemoveEntries();
        std::filesystem::current_path(original);
        RemoveTempFolder(&folder);
    }
    static void RemoveEntries()
    {
        EXPECT_TRUE(DeleteKeyTree(HKEY_CLASSES_ROOT, FILE_TYPE_KEY));
        EXPECT_TRUE(DeleteKeyTree(HKEY_CLASSES_ROOT, START_PART_EXTENSION));
        EXPECT_TRUE(DeleteKeyTree(HKEY_CLASSES_ROOT, SPLIT_VERB_KEY));
    }
    std::filesystem::path original;
    TempFolder folder;
};

struct Entry {
    std::string key;
    const char* value;  // nullptr for the unnamed default value
    DWORD type;
    std::vector<uint8_t> bytes;
};

std::vector<Entry> ExpectedEntries(const std::string& folder)
{
    std::string cleaver = "\"" + folder + "Cleaver" EXECUTABLE_SUFFIX "\" \"%1\"";
    std::string mender = "\"" + folder + "Mender" EXECUTABLE_SUFFIX "\" \"%1\"";
    std::string icon = folder + "Steward" EXECUTABLE_SUFFIX ",1";
    return {
        {SPLIT_VERB_KEY, nullptr, REG_SZ, TextBytes("Datei splitten")},
        {SPLIT_VERB_KEY "\\command", nullptr, REG_SZ, TextBytes(cleaver.c_str())},
        {START_PART_EXTENSION, nullptr, REG_SZ, TextBytes("ParcellaStartCleaver")},
        {FILE_TYPE_KEY, nullptr, REG_SZ, TextBytes("Parcella Startteildatei")},
        {FILE_TYPE_KEY, "BrowserFlags", REG_DWORD, DwordBytes(8)},
        {FILE_TYPE_KEY, "EditFlags", REG_DWORD, DwordBytes(0)},
        {FILE_TYPE_KEY "\\DefaultIcon", nullptr, REG_SZ, TextBytes(icon.c_str())},
        {FILE_TYPE_KEY "\\shell", nullptr, REG_SZ, TextBytes(ASSEMBLE_VERB)},
        {FILE_TYPE_KEY "\\shell\\" ASSEMBLE_VERB, nullptr, REG_SZ, TextBytes("&Teildateien zusammenf\xFCgen")},
        {FILE_TYPE_KEY "\\shell\\" ASSEMBLE_VERB "\\command", nullptr, REG_SZ, TextBytes(mender.c_str())},
    };
}

void ExpectEntries(const std::string& folder)
{
    for (const Entry& entry : ExpectedEntries(folder)) {
        SCOPED_TRACE(entry.key + " " + (entry.value != nullptr ? entry.value : "(default)"));
        StoredValue stored = ReadValue(HKEY_CLASSES_ROOT, entry.key, entry.value);
        ASSERT_EQ(ERROR_SUCCESS, stored.status);
        EXPECT_EQ(entry.type, stored.type);
        EXPECT_EQ(entry.bytes, stored.bytes);
    }
}

}  // namespace

TEST_F(ShellIntegration, RegisterWritesTheTenEntriesWithTheProgramFolder)
{
    std::string inner = JoinPath(folder.path, "Programme Ä");
    std::filesystem::create_directory(inner);
    std::string root = std::filesystem::path(folder.path).root_path().string();
    struct FolderCase {
        std::string currentDirectory;
        std::string programFolder;
    };
    // A folder gets a separator; the root of the drive ends in one already and gets none more.
    const FolderCase cases[] = {{inner, inner + PATH_SEPARATOR}, {root, root}};
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.currentDirectory);
        std::filesystem::current_path(c.currentDirectory);
        EXPECT_EQ(1, RegisterShell());
        ExpectEntries(c.programFolder);
    }
}

TEST_F(ShellIntegration, RegisterAgainFollowsTheCurrentDirectory)
{
    std::filesystem::path first = std::filesystem::path(folder.path) / "first";
    std::filesystem::path second = std::filesystem::path(folder.path) / "second";
    std::filesystem::create_directory(first);
    std::filesystem::create_directory(second);

    std::filesystem::current_path(first);
    ASSERT_EQ(1, RegisterShell());
    std::filesystem::current_path(second);
    EXPECT_EQ(1, RegisterShell());
    ExpectEntries(second.string() + PATH_SEPARATOR);
}

TEST_F(ShellIntegration, Unregister)
{
    enum Before { NOTHING, ALL_TEN, FIRST_THREE, EXTRA_VERB };
    struct UnregisterCase {
        const char* name;
        Before before;
        uint8_t expected;
        bool fileTypeLeft;
    };
    const UnregisterCase cases[] = {
        {"all ten entries", ALL_TEN, 1, false},
        {"nothing registered", NOTHING, 0, false},
        {"registration stopped before entry 4", FIRST_THREE, 0, false},
        {"a further verb in the file type", EXTRA_VERB, 0, true},
    };
    std::filesystem::current_path(folder.path);
    for (const UnregisterCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveEntries();
        if (c.before != NOTHING) {
            ASSERT_EQ(1, RegisterShell());
        }
        if (c.before == FIRST_THREE) {
            ASSERT_TRUE(DeleteKeyTree(HKEY_CLASSES_ROOT, FILE_TYPE_KEY));
        }
        if (c.before == EXTRA_VERB)
            WriteValue(HKEY_CLASSES_ROOT, FILE_TYPE_KEY "\\shell\\open\\command", nullptr, REG_SZ, TextBytes("x"));

        EXPECT_EQ(c.expected, UnregisterShell());
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, START_PART_EXTENSION));
        EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, SPLIT_VERB_KEY));
        EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "*\\shell"));
        EXPECT_EQ(c.fileTypeLeft, KeyExists(HKEY_CLASSES_ROOT, FILE_TYPE_KEY));
        if (c.fileTypeLeft) {
            // Everything of the integration in it is gone; only the other verb keeps it.
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FILE_TYPE_KEY "\\DefaultIcon"));
            EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, FILE_TYPE_KEY "\\shell\\" ASSEMBLE_VERB));
            EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, FILE_TYPE_KEY "\\shell\\open\\command"));
        }
    }
}
