// The store behind the layer's registry: where it lives, what a new one holds, a store the user may
// not write (also as root, which CI is), a damaged file, a path that names no file, and a store that
// another process holds.
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "parcella_layer.h"
#include "registry_test_helpers.h"
#include "test_support.h"

namespace {

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        MakeTempFolder(&folder);
        store = JoinPath(folder.path, "registry.db");
        UsePrivateStore(store);
        // The process's private home, which the test changes for a while.
        const char* home = getenv("HOME");
        savedHome = home != nullptr ? home : "";
    }
    void TearDown() override
    {
        setenv("HOME", savedHome.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("PARCELLA_REGISTRY_READONLY");
        chmod(folder.path.c_str(), 0700);
        RemoveTempFolder(&folder);
    }
    TempFolder folder;
    std::string store;
    std::string savedHome;
};

LSTATUS OpenAndClose(HKEY root, const char* path, REGSAM access)
{
    HKEY key;
    LSTATUS status = RegOpenKeyExA(root, path, 0, access, &key);
    if (status == ERROR_SUCCESS)
        RegCloseKey(key);
    return status;
}

LSTATUS CreateAndClose(HKEY root, const char* path, REGSAM access, DWORD* disposition = nullptr)
{
    HKEY key;
    LSTATUS status =
        RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, disposition);
    if (status == ERROR_SUCCESS)
        RegCloseKey(key);
    return status;
}

void MakeForeignDatabase(const std::string& path)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &db));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(db, "CREATE TABLE notes(text); INSERT INTO notes VALUES('mine')", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
}

}  // namespace

TEST_F(RegistryStore, ANewStoreHoldsTheStandardKeys)
{
    std::string nested = JoinPath(folder.path, "a/b/registry.db");
    UsePrivateStore(nested);
    EXPECT_EQ(ERROR_SUCCESS, OpenAndClose(HKEY_LOCAL_MACHINE, "Software", KEY_READ));
    EXPECT_EQ(ERROR_SUCCESS, OpenAndClose(HKEY_CURRENT_USER, "SOFTWARE", KEY_READ));
    EXPECT_TRUE(FileExists(nested));
    char name[64];
    DWORD length = sizeof(name);
    EXPECT_EQ(ERROR_NO_MORE_ITEMS,
              RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &length, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Missing", KEY_READ));
}

TEST_F(RegistryStore, DefaultPlaceUnderTheUsersDataFolder)
{
    struct PlaceCase {
        const char* dataHome;  // nullptr: not set
        std::string expected;
    };
    std::string home = JoinPath(folder.path, "home");
    const PlaceCase cases[] = {
        {"xdg", JoinPath(folder.path, "xdg/parcella/registry.db")},
        {nullptr, home + "/.local/share/parcella/registry.db"},
        {"relative/ignored", home + "/.local/share/parcella/registry.db"},
    };
    unsetenv("PARCELLA_REGISTRY");
    setenv("HOME", home.c_str(), 1);
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.dataHome == nullptr)
            unsetenv("XDG_DATA_HOME");
        else if (c.dataHome[0] == 'x')
            setenv("XDG_DATA_HOME", JoinPath(folder.path, c.dataHome).c_str(), 1);
        else
            setenv("XDG_DATA_HOME", c.dataHome, 1);
        EXPECT_EQ(ERROR_SUCCESS, CreateAndClose(HKEY_CURRENT_USER, "Software\\Placed", KEY_ALL_ACCESS));
        EXPECT_TRUE(FileExists(c.expected));
    }
    UsePrivateStore(store);
}

// As HKEY_LOCAL_MACHINE for a user who is not an administrator: reading works, writing is refused.
TEST_F(RegistryStore, AStoreThatMayNotBeWritten)
{
    enum How { FILE_WITHOUT_WRITE_BITS, FOLDER_WITHOUT_WRITE_BITS, MARKED_BY_THE_LAYER };
    for (How how : {FILE_WITHOUT_WRITE_BITS, FOLDER_WITHOUT_WRITE_BITS, MARKED_BY_THE_LAYER}) {
        SCOPED_TRACE(how);
        std::string casePath = JoinPath(folder.path, "case" + std::to_string(how));
        ASSERT_EQ(0, mkdir(casePath.c_str(), 0700));
        std::string caseStore = JoinPath(casePath, "registry.db");
        UsePrivateStore(caseStore);
        WriteValue(HKEY_LOCAL_MACHINE, "Software\\Kept", "Wert", REG_DWORD, DwordBytes(7));

        if (how == FILE_WITHOUT_WRITE_BITS) {
            ASSERT_EQ(0, chmod(caseStore.c_str(), 0444));
        }
        if (how == FOLDER_WITHOUT_WRITE_BITS) {
            ASSERT_EQ(0, chmod(casePath.c_str(), 0555));
        }
        if (how == MARKED_BY_THE_LAYER)
            setenv("PARCELLA_REGISTRY_READONLY", "1", 1);

        EXPECT_EQ(ERROR_ACCESS_DENIED, OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_ALL_ACCESS));
        EXPECT_EQ(ERROR_ACCESS_DENIED, OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_WRITE));
        EXPECT_EQ(ERROR_ACCESS_DENIED, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_ALL_ACCESS));
        EXPECT_EQ(ERROR_ACCESS_DENIED, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\New", KEY_READ));
        DWORD disposition = 0;
        EXPECT_EQ(ERROR_SUCCESS, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\Kept", KEY_READ, &disposition));
        EXPECT_EQ(REG_OPENED_EXISTING_KEY, disposition);
        StoredValue kept = ReadValue(HKEY_LOCAL_MACHINE, "Software\\Kept", "Wert");
        EXPECT_EQ(ERROR_SUCCESS, kept.status);
        EXPECT_EQ(DwordBytes(7), kept.bytes);
        // The roots are open for everything, but the store still refuses.
        const BYTE data[4] = {1, 0, 0, 0};
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegSetValueExA(HKEY_LOCAL_MACHINE, "Wert", 0, REG_DWORD, data, 4));
        EXPECT_EQ(ERROR_ACCESS_DENIED, RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Kept"));

        chmod(casePath.c_str(), 0700);
        chmod(caseStore.c_str(), 0600);
        unsetenv("PARCELLA_REGISTRY_READONLY");
        EXPECT_EQ(DwordBytes(7), ReadValue(HKEY_LOCAL_MACHINE, "Software\\Kept", "Wert").bytes);
        EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\New"));
        EXPECT_EQ(ERROR_FILE_NOT_FOUND, ReadValue(HKEY_LOCAL_MACHINE, "", "Wert").status);
    }
}

// A file that is not a sound store gives errors and stays exactly as it was.
TEST_F(RegistryStore, ADamagedFileIsReportedAndLeftAlone)
{
    enum Damage { NOT_A_DATABASE, ANOTHER_DATABASE, PAGES_OVERWRITTEN };
    for (Damage damage : {NOT_A_DATABASE, ANOTHER_DATABASE, PAGES_OVERWRITTEN}) {
        SCOPED_TRACE(damage);
        std::string caseStore = JoinPath(folder.path, "damaged" + std::to_string(damage) + ".db");
        UsePrivateStore(caseStore);
        if (damage == NOT_A_DATABASE)
            WriteWholeFile(caseStore, PatternBytes(10000));
        if (damage == ANOTHER_DATABASE)
            MakeForeignDatabase(caseStore);
        if (damage == PAGES_OVERWRITTEN) {
            WriteValue(HKEY_LOCAL_MACHINE, "Software\\Before", "Wert", REG_SZ, TextBytes("x"));
            std::vector<uint8_t> bytes = ReadWholeFile(caseStore);
            ASSERT_GT(bytes.size(), 4096u);
            for (size_t i = 4096; i < bytes.size(); ++i)
                bytes[i] = 0x5A;
            // Damaged between two runs: a file of its own, not pages under an open connection.
            WriteWholeFile(caseStore + ".new", bytes);
            ASSERT_EQ(0, rename((caseStore + ".new").c_str(), caseStore.c_str()));
        }
        std::vector<uint8_t> before = ReadWholeFile(caseStore);

        EXPECT_EQ(ERROR_BADDB, OpenAndClose(HKEY_LOCAL_MACHINE, "Software", KEY_READ));
        EXPECT_EQ(ERROR_BADDB, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\After", KEY_ALL_ACCESS));
        const BYTE data[1] = {1};
        EXPECT_EQ(ERROR_BADDB, RegSetValueExA(HKEY_CURRENT_USER, "x", 0, REG_BINARY, data, 1));
        EXPECT_EQ(before, ReadWholeFile(caseStore));
    }
}

TEST_F(RegistryStore, AnEmptyFileBecomesANewStore)
{
    WriteWholeFile(store, {});
    EXPECT_EQ(ERROR_SUCCESS, OpenAndClose(HKEY_LOCAL_MACHINE, "Software", KEY_READ));
}

// A handle belongs to the store it was opened in; another store does not know it.
TEST_F(RegistryStore, HandlesOfAnotherStore)
{
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &key));
    UsePrivateStore(JoinPath(folder.path, "other.db"));
    EXPECT_EQ(ERROR_INVALID_HANDLE, RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ERROR_SUCCESS, OpenAndClose(HKEY_LOCAL_MACHINE, "Software", KEY_READ));
    RegCloseKey(key);
}

// A folder, FIFO or device at the store's path is no store: every call fails at once, and nothing is
// written there or beside it (SQLite would put its journal next to the path).
TEST_F(RegistryStore, APathThatNamesNoFileIsRefusedWritingNothing)
{
    std::string fifo = JoinPath(folder.path, "fifo");
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0666));
    std::string folderStore = JoinPath(folder.path, "folder");
    ASSERT_EQ(0, mkdir(folderStore.c_str(), 0755));
    std::vector<std::string> paths = {fifo, folderStore};
    // A device of this folder's own, where the system lets the test make one (/dev/null's numbers).
    std::string device = JoinPath(folder.path, "null");
    if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        paths.push_back(device);
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        UsePrivateStore(path);
        EXPECT_EQ(ERROR_CANTOPEN, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\After", KEY_ALL_ACCESS));
        EXPECT_EQ(ERROR_CANTOPEN, OpenAndClose(HKEY_LOCAL_MACHINE, "Software", KEY_READ));
        EXPECT_FALSE(FileExists(path + "-journal"));
    }
    struct stat status;
    ASSERT_EQ(0, lstat(fifo.c_str(), &status));
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A writer that holds the store (a connection of its own, as another process has) makes a call wait
// a few seconds at most; then it fails, and once the store is free again the next call succeeds.
TEST_F(RegistryStore, AStoreHeldByAnotherWriterFailsTheCallSoon)
{
    ASSERT_EQ(ERROR_SUCCESS, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\Before", KEY_ALL_ACCESS));
    sqlite3* holder = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(store.c_str(), &holder));
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr));

    auto start = std::chrono::steady_clock::now();
    EXPECT_NE(ERROR_SUCCESS, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\During", KEY_ALL_ACCESS));
    EXPECT_NE(ERROR_SUCCESS, OpenAndClose(HKEY_LOCAL_MACHINE, "Software\\Before", KEY_READ));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_GE(waited.count(), 2 * 1000);
    EXPECT_LT(waited.count(), 2 * 4000);

    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    EXPECT_EQ(ERROR_SUCCESS, CreateAndClose(HKEY_LOCAL_MACHINE, "Software\\After", KEY_ALL_ACCESS));
    EXPECT_FALSE(KeyExists(HKEY_LOCAL_MACHINE, "Software\\During"));
}
