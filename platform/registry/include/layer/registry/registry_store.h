// Inside the layer's registry: the SQLite store, its transactions, key handles and name folding.
// Not seen by the programs; they use the Reg* functions of layer/registry.h.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>

#include "layer/core/errors.h"
#include "layer/registry/registry.h"

// Fixed ids of the three roots in the keys table.
#define ROOT_ID_CLASSES_ROOT 1
#define ROOT_ID_CURRENT_USER 2
#define ROOT_ID_LOCAL_MACHINE 3

// The longest key name Windows allows; value names are limited to 16383 characters.
#define MAX_KEY_NAME 255
#define MAX_VALUE_NAME 16383

// Access bits that need a writable store.
#define WRITE_ACCESS_BITS                                                                                              \
    (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | 0x00010000u | 0x00040000u | 0x00080000u)

// The case-insensitive form of a key or value name (Windows-1252 letters folded to lower case).
std::string FoldName(const char* name);

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
std::string DataHomeFolder(void);
// Where the store lives: $PARCELLA_REGISTRY, else DataHomeFolder()/parcella/registry.db.
std::string StorePath(void);

// What the layer may do with the store at `path` right now.
enum StoreState {
    STORE_WRITABLE,   // exists (or may be created) and may be written
    STORE_READ_ONLY,  // exists, but the user may not write it
    STORE_UNUSABLE    // does not exist and cannot be created, or is no regular file: never opened
};
// Decides from the permission bits (not only access(), which root passes anyway) and from
// $PARCELLA_REGISTRY_READONLY=1, the layer's own switch that marks any store read-only.
// Creates the store's folder when it is missing and the store may be created. A folder, FIFO,
// socket or device at the store's path is unusable: SQLite would open it and write its journal
// beside it.
StoreState ExamineStore(const std::string& path);

// One registry call's transaction. `generation` names the store the connection belongs to, so
// that a handle from another store (the path changed) is recognised.
struct Transaction {
    sqlite3* db;
    uint64_t generation;
    uint8_t readOnly;        // 1 when the user may not write the store
    int sqliteError;         // the first failing SQLite result in this attempt, SQLITE_OK when none
    uint8_t classesChanged;  // 1 when this attempt changed something below HKEY_CLASSES_ROOT
};

enum TransactionKind { READ_TRANSACTION, WRITE_TRANSACTION };

// The longest that one registry call waits for another process that holds the store without
// changing it (SQLite's waits and the retries together); then the call fails, as no Windows registry
// call waits long. Writers that take turns, each committing, are waited for.
#define STORE_WAIT_MS 2000

// Runs `work` as one transaction on the store (BEGIN IMMEDIATE for writes), committing when it
// answers ERROR_SUCCESS and rolling back otherwise; retried while another process holds the store,
// until the store has not changed for STORE_WAIT_MS. A write on a store that may not be written
// answers ERROR_ACCESS_DENIED without running. Calls of all threads are serialised. A committed
// change below HKEY_CLASSES_ROOT tells the desktop export.
LSTATUS RunTransaction(TransactionKind kind, const std::function<LSTATUS(Transaction*)>& work);

// 1 when this process has opened the store, so that looking at it creates nothing.
uint8_t StoreOpenedInThisProcess(void);

// Changes below HKEY_CLASSES_ROOT, counted in the store in the transaction of the change, and the
// count that the last completed export of the file associations had seen.
// Counts one change when `keyId` is HKEY_CLASSES_ROOT or a key below it.
LSTATUS CountClassesChange(Transaction* tx, int64_t keyId);
LSTATUS ReadClassesChanges(int64_t* changes, int64_t* exported);
LSTATUS MarkClassesExported(int64_t changes);

// The registry error for the SQLite failure recorded in the transaction.
LSTATUS SqliteFailure(const Transaction* tx);

// A prepared statement of one transaction; every failure is recorded in the transaction.
class Statement {
public:
    Statement(Transaction* tx, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void BindInt(int index, int64_t value);
    void BindBytes(int index, const void* data, size_t length);
    void BindText(int index, const std::string& bytes);
    // SQLITE_ROW, SQLITE_DONE or the failure (recorded).
    int Step(void);
    int64_t ColumnInt(int column);
    std::string ColumnBytes(int column);

private:
    Transaction* tx_;
    sqlite3_stmt* statement_;
};

// Key handles. The predefined roots are handles too, valid in every store.
struct KeyHandle {
    int64_t keyId;
    REGSAM access;
    uint64_t generation;
};
// 1 and the handle's record for a known handle (roots included), else 0.
uint8_t LookUpHandle(HKEY key, KeyHandle* handle);
HKEY AddHandle(const KeyHandle* handle);
// 1 when the handle was known (roots are never removed but count as known).
uint8_t RemoveHandle(HKEY key);

// The key a handle refers to, checked to be still there and from the current store:
// ERROR_INVALID_HANDLE, ERROR_KEY_DELETED or ERROR_SUCCESS with its record.
LSTATUS ResolveHandle(Transaction* tx, HKEY key, KeyHandle* handle);
// The same, and ERROR_ACCESS_DENIED when the handle was opened without every bit of needed.
LSTATUS ResolveHandleFor(Transaction* tx, HKEY key, REGSAM needed, KeyHandle* handle);

// Copies a key's or value's name into the caller's buffer of *length characters: ERROR_MORE_DATA
// when it does not fit with its terminating zero, else *length becomes its length.
LSTATUS CopyName(const std::string& name, LPSTR buffer, LPDWORD length);
