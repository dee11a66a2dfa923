// The connection to the registry store and the one-transaction-per-call rule.
//
// The store is one SQLite database in rollback-journal mode, so that a store in a folder the user
// may not write can still be read. Writers take the write lock at BEGIN IMMEDIATE; a call that
// finds the store busy waits (busy handler) and is retried as a whole, so two processes writing at
// once lose nothing and never see a half-written key. A call gives up once the store has not changed
// for STORE_WAIT_MS: a process that holds it that long without committing makes the call fail. A
// file that is not our store answers ERROR_BADDB and is left as it is.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "layer/registry/registry_store.h"
#include "layer/core/announcements.h"

namespace {

// Marks a database as this layer's registry ("PREG").
const int64_t STORE_APPLICATION_ID = 0x50524547;
const int RETRY_PAUSE_MS = 5;

using Clock = std::chrono::steady_clock;

struct Connection {
    sqlite3* db = nullptr;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    uint8_t readOnly = 0;
    pid_t owner = 0;
    uint8_t schemaChecked = 0;
    uint64_t generation = 0;
};

std::mutex storeLock;
Connection connection;
uint64_t lastGeneration = 0;
// How long the running call still waits for the store (under storeLock): until STORE_WAIT_MS after
// the store file last changed. Writers that take turns change it with every commit and are waited
// for; one that holds the store without getting on is not.
struct StoreWait {
    Clock::time_point deadline;
    struct stat seen;
};
StoreWait callWait;

void StartWaiting(const std::string& path)
{
    callWait.deadline = Clock::now() + std::chrono::milliseconds(STORE_WAIT_MS);
    if (stat(path.c_str(), &callWait.seen) != 0)
        callWait.seen = {};
}

// Every commit writes the store file: another inode, size or modification time is a writer's progress.
uint8_t StoreChanged(const struct stat* before, const struct stat* now)
{
    return (now->st_ino != before->st_ino || now->st_size != before->st_size ||
            now->st_mtim.tv_sec != before->st_mtim.tv_sec || now->st_mtim.tv_nsec != before->st_mtim.tv_nsec)
               ? 1
               : 0;
}

uint8_t WaitIsOver(void)
{
    struct stat now = {};
    if (stat(connection.path.c_str(), &now) == 0 && StoreChanged(&callWait.seen, &now) == 1) {
        callWait.seen = now;
        callWait.deadline = Clock::now() + std::chrono::milliseconds(STORE_WAIT_MS);
    }
    return Clock::now() >= callWait.deadline ? 1 : 0;
}

// SQLite's own busy wait sleeps up to 100 ms between looks at the lock, long enough for a process
// that writes in a loop to take the store every time in between; this wait looks every millisecond.
int WaitWhileBusy(void*, int)
{
    if (WaitIsOver() == 1)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 1;
}

uint8_t IsBusy(int result)
{
    int primary = result & 0xFF;
    return (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) ? 1 : 0;
}

int Exec(Transaction* tx, const char* sql)
{
    int result = sqlite3_exec(tx->db, sql, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK && tx->sqliteError == SQLITE_OK)
        tx->sqliteError = result;
    return result;
}

void CloseConnection(void)
{
    // A connection inherited across fork() belongs to the parent; closing it here could disturb
    // the parent's locks, so the child only forgets it.
    if (connection.db != nullptr && connection.owner == getpid())
        sqlite3_close_v2(connection.db);
    connection.db = nullptr;
    connection.schemaChecked = 0;
}

const char* const SCHEMA[] = {
    "CREATE TABLE registry_keys("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " parent INTEGER,"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " UNIQUE(parent, folded))",
    "CREATE TABLE registry_values("
    " key INTEGER NOT NULL,"
    " name BLOB NOT NULL,"
    " folded BLOB NOT NULL,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " UNIQUE(key, folded))",
};

// A new store holds the three roots and the standard keys every Windows machine has.
LSTATUS CreateSchema(Transaction* tx)
{
    for (const char* sql : SCHEMA)
        if (Exec(tx, sql) != SQLITE_OK)
            return SqliteFailure(tx);
    struct Root {
        int64_t id;
        const char* name;
    };
    const Root roots[] = {{ROOT_ID_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                          {ROOT_ID_CURRENT_USER, "HKEY_CURRENT_USER"},
                          {ROOT_ID_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"}};
    for (const Root& root : roots) {
        Statement insert(tx, "INSERT INTO registry_keys(id, parent, name, folded) VALUES(?, NULL, ?, ?)");
        insert.BindInt(1, root.id);
        insert.BindText(2, root.name);
        insert.BindText(3, FoldName(root.name));
        if (insert.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
    }
    const int64_t softwareParents[] = {ROOT_ID_LOCAL_MACHINE, ROOT_ID_CURRENT_USER};
    for (int64_t parent : softwareParents) {
        Statement insert(tx, "INSERT INTO registry_keys(parent, name, folded) VALUES(?, ?, ?)");
        insert.BindInt(1, parent);
        insert.BindText(2, "Software");
        insert.BindText(3, FoldName("Software"));
        if (insert.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
    }
    std::string mark = "PRAGMA application_id = " + std::to_string(STORE_APPLICATION_ID);
    if (Exec(tx, mark.c_str()) != SQLITE_OK)
        return SqliteFailure(tx);
    return ERROR_SUCCESS;
}

// Accepts our own store, initialises an empty database, refuses anything else.
LSTATUS CheckSchema(Transaction* tx)
{
    int64_t applicationId = 0;
    {
        Statement query(tx, "PRAGMA application_id");
        if (query.Step() != SQLITE_ROW)
            return SqliteFailure(tx);
        applicationId = query.ColumnInt(0);
    }
    if (applicationId == STORE_APPLICATION_ID)
        return ERROR_SUCCESS;
    int64_t objects = 0;
    {
        Statement count(tx, "SELECT count(*) FROM sqlite_master");
        if (count.Step() != SQLITE_ROW)
            return SqliteFailure(tx);
        objects = count.ColumnInt(0);
    }
    if (objects != 0)
        return ERROR_BADDB;
    if (tx->readOnly == 1)
        return ERROR_CANTOPEN;
    return CreateSchema(tx);
}

// Runs one attempt of `work` inside BEGIN/COMMIT. The transaction's sqliteError tells a busy
// store from a real failure.
LSTATUS RunAttempt(Transaction* tx, TransactionKind kind, const std::function<LSTATUS(Transaction*)>& work)
{
    const char* begin = (kind == WRITE_TRANSACTION && tx->readOnly != 1) ? "BEGIN IMMEDIATE" : "BEGIN";
    if (Exec(tx, begin) != SQLITE_OK)
        return SqliteFailure(tx);
    LSTATUS status = work(tx);
    if (status == ERROR_SUCCESS && tx->sqliteError == SQLITE_OK && Exec(tx, "COMMIT") == SQLITE_OK)
        return ERROR_SUCCESS;
    if (sqlite3_get_autocommit(tx->db) == 0)
        sqlite3_exec(tx->db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (tx->sqliteError != SQLITE_OK)
        return SqliteFailure(tx);
    return status;
}

// Opens (or reopens) the connection for the store as it is now: another path, a replaced file,
// a change of writability or a fork() all give a fresh connection.
LSTATUS PrepareConnection(StoreState* state)
{
    std::string path = StorePath();
    *state = ExamineStore(path);
    if (*state == STORE_UNUSABLE) {
        CloseConnection();
        return ERROR_CANTOPEN;
    }
    uint8_t readOnly = *state == STORE_READ_ONLY ? 1 : 0;
    struct stat info;
    uint8_t exists = stat(path.c_str(), &info) == 0 ? 1 : 0;
    if (connection.db != nullptr &&
        (connection.owner != getpid() || connection.path != path || connection.readOnly != readOnly || exists != 1 ||
         connection.device != info.st_dev || connection.inode != info.st_ino))
        CloseConnection();
    if (connection.db != nullptr)
        return ERROR_SUCCESS;

    int flags = readOnly == 1 ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK || stat(path.c_str(), &info) != 0) {
        sqlite3_close_v2(db);
        return ERROR_CANTOPEN;
    }
    sqlite3_busy_handler(db, WaitWhileBusy, nullptr);
    sqlite3_extended_result_codes(db, 1);
    // Handles stay valid while the same file is reopened; a different file is another store.
    if (connection.path != path || connection.device != info.st_dev || connection.inode != info.st_ino)
        connection.generation = ++lastGeneration;
    connection.db = db;
    connection.path = path;
    connection.device = info.st_dev;
    connection.inode = info.st_ino;
    connection.readOnly = readOnly;
    connection.owner = getpid();
    connection.schemaChecked = 0;
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS SqliteFailure(const Transaction* tx)
{
    switch (tx->sqliteError & 0xFF) {
    case SQLITE_OK:
        return ERROR_SUCCESS;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
        return ERROR_BADDB;
    case SQLITE_CANTOPEN:
        return ERROR_CANTOPEN;
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_FULL:
        return ERROR_DISK_FULL;
    case SQLITE_NOMEM:
        return ERROR_OUTOFMEMORY;
    default:
        return ERROR_CANTWRITE;
    }
}

LSTATUS RunTransaction(TransactionKind kind, const std::function<LSTATUS(Transaction*)>& work)
{
    std::lock_guard<std::mutex> lock(storeLock);
    StartWaiting(StorePath());
    LSTATUS status = ERROR_CANTOPEN;
    for (int attempt = 0;; ++attempt) {
        if (attempt > 0) {
            if (WaitIsOver() == 1)
                return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(RETRY_PAUSE_MS));
        }
        StoreState state;
        status = PrepareConnection(&state);
        if (status != ERROR_SUCCESS)
            return status;
        if (kind == WRITE_TRANSACTION && state == STORE_READ_ONLY)
            return ERROR_ACCESS_DENIED;

        Transaction tx{connection.db, connection.generation, connection.readOnly, SQLITE_OK, 0};
        if (connection.schemaChecked != 1) {
            status = RunAttempt(&tx, WRITE_TRANSACTION, CheckSchema);
            if (IsBusy(tx.sqliteError) == 1)
                continue;
            if (status != ERROR_SUCCESS) {
                // Looked at again on the next call; the file itself is never touched.
                CloseConnection();
                return status;
            }
            connection.schemaChecked = 1;
            tx.sqliteError = SQLITE_OK;
        }
        status = RunAttempt(&tx, kind, work);
        if (IsBusy(tx.sqliteError) != 1) {
            if (status == ERROR_SUCCESS && tx.classesChanged == 1)
                LayerAnnounceClassesChanged();
            return status;
        }
    }
}

uint8_t StoreOpenedInThisProcess(void)
{
    std::lock_guard<std::mutex> lock(storeLock);
    return (connection.db != nullptr && connection.owner == getpid()) ? 1 : 0;
}
