// Two processes writing the setting at once, as two programs starting together do: nothing fails,
// nothing is lost, and the database stays intact.
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "registry_test_helpers.h"
#include "registry_tool_runner.h"
#include "settings_store.h"
#include "test_support.h"

namespace {

const int ROUNDS = 1000;
const char* const WRITERS_KEY = "Software\\Concurrency";

// One writer: every round loads the setting, writes a new one back and adds a key of its own.
// Its exit code names the first step that failed.
int Writer(int writer)
{
    for (int round = 0; round < ROUNDS; ++round) {
        uint16_t setting = 0;
        LoadBufferSetting(&setting);
        if (setting < 1 || setting > MAX_BUFFER_MB)
            return 2;
        if (SaveBufferSetting(static_cast<uint16_t>(1 + (round * 7 + writer) % MAX_BUFFER_MB)) != 1)
            return 3;
        std::string path = std::string(WRITERS_KEY) + "\\W" + std::to_string(writer) + "\\" + std::to_string(round);
        HKEY key;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != ERROR_SUCCESS)
            return 4;
        if (RegCloseKey(key) != ERROR_SUCCESS)
            return 5;
    }
    return 0;
}

DWORD CountSubkeys(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    for (;;) {
        char name[256];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, count, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        count = count + 1;
    }
    RegCloseKey(key);
    return count;
}

std::string IntegrityCheck(const std::string& path)
{
    sqlite3* db = nullptr;
    std::string answer = "cannot open";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

}  // namespace

TEST(RegistryConcurrency, TwoProcessesWritingTheSettingLoseNothing)
{
    // Once with a store that the parent made (and holds open) before forking, once with two
    // writers racing to create it.
    for (bool storeFirst : {true, false}) {
        SCOPED_TRACE(storeFirst ? "store made before" : "store made by the writers");
        TempFolder folder;
        MakeTempFolder(&folder);
        std::string store = JoinPath(folder.path, "registry.db");
        UsePrivateStore(store);
        if (storeFirst) {
            ASSERT_EQ(1, SaveBufferSetting(16));
        }

        pid_t writers[2];
        for (int writer = 0; writer < 2; ++writer) {
            writers[writer] = fork();
            ASSERT_GE(writers[writer], 0);
            if (writers[writer] == 0)
                _exit(Writer(writer));
        }
        for (int writer = 0; writer < 2; ++writer) {
            int status = 0;
            ASSERT_EQ(writers[writer], waitpid(writers[writer], &status, 0));
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(0, WEXITSTATUS(status)) << "writer " << writer;
        }

        EXPECT_EQ(DWORD(ROUNDS), CountSubkeys(std::string(WRITERS_KEY) + "\\W0"));
        EXPECT_EQ(DWORD(ROUNDS), CountSubkeys(std::string(WRITERS_KEY) + "\\W1"));
        StoredValue value = ReadValue(HKEY_LOCAL_MACHINE, SETTINGS_KEY, BUFFER_SIZE_VALUE);
        EXPECT_EQ(ERROR_SUCCESS, value.status);
        EXPECT_EQ(REG_DWORD, value.type);
        EXPECT_EQ(4u, value.bytes.size());
        EXPECT_EQ("ok", IntegrityCheck(store));

        ToolRun run = RunRegistryTool({"query", "HKLM\\" SETTINGS_KEY, "/v", BUFFER_SIZE_VALUE});
        EXPECT_EQ(0, run.exitCode);
        EXPECT_NE(std::string::npos, run.output.find("    ExchangeBufferSize    REG_DWORD    0x")) << run.output;
        RemoveTempFolder(&folder);
    }
}
