// Changes below HKEY_CLASSES_ROOT, counted in the store itself, in the transaction of the change. The
// export of the file associations compares the count with the one its last completed run had seen,
// so it knows whether the user's desktop files are behind the keys, also when the process that made
// the change was killed before it could export.
#include "layer/registry/registry_store.h"

namespace {

const char* const CHANGES = "classes_changes";
const char* const EXPORTED = "classes_exported";

LSTATUS MakeCounterTable(Transaction* tx)
{
    Statement create(tx, "CREATE TABLE IF NOT EXISTS layer_counters(name TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    return create.Step() == SQLITE_DONE ? ERROR_SUCCESS : SqliteFailure(tx);
}

LSTATUS IsBelowClassesRoot(Transaction* tx, int64_t keyId, bool* below)
{
    Statement query(tx, "WITH RECURSIVE up(id) AS (SELECT ? UNION ALL "
                        "SELECT k.parent FROM registry_keys k JOIN up ON k.id = up.id WHERE k.parent IS NOT NULL) "
                        "SELECT 1 FROM up WHERE id = ? LIMIT 1");
    query.BindInt(1, keyId);
    query.BindInt(2, ROOT_ID_CLASSES_ROOT);
    int result = query.Step();
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return SqliteFailure(tx);
    *below = result == SQLITE_ROW;
    return ERROR_SUCCESS;
}

LSTATUS ReadCounter(Transaction* tx, const char* name, int64_t* value)
{
    Statement query(tx, "SELECT value FROM layer_counters WHERE name = ?");
    query.BindText(1, name);
    int result = query.Step();
    if (result != SQLITE_ROW && result != SQLITE_DONE)
        return SqliteFailure(tx);
    *value = result == SQLITE_ROW ? query.ColumnInt(0) : 0;
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS CountClassesChange(Transaction* tx, int64_t keyId)
{
    bool below = false;
    LSTATUS status = IsBelowClassesRoot(tx, keyId, &below);
    if (status != ERROR_SUCCESS || !below)
        return status;
    status = MakeCounterTable(tx);
    if (status != ERROR_SUCCESS)
        return status;
    Statement count(tx, "INSERT INTO layer_counters(name, value) VALUES(?, 1) "
                        "ON CONFLICT(name) DO UPDATE SET value = value + 1");
    count.BindText(1, CHANGES);
    if (count.Step() != SQLITE_DONE)
        return SqliteFailure(tx);
    tx->classesChanged = 1;
    return ERROR_SUCCESS;
}

LSTATUS ReadClassesChanges(int64_t* changes, int64_t* exported)
{
    return RunTransaction(READ_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        *changes = 0;
        *exported = 0;
        // A store that no change below HKEY_CLASSES_ROOT has reached has no counters yet.
        Statement table(tx, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'layer_counters'");
        int result = table.Step();
        if (result == SQLITE_DONE)
            return ERROR_SUCCESS;
        if (result != SQLITE_ROW)
            return SqliteFailure(tx);
        LSTATUS status = ReadCounter(tx, CHANGES, changes);
        if (status != ERROR_SUCCESS)
            return status;
        return ReadCounter(tx, EXPORTED, exported);
    });
}

LSTATUS MarkClassesExported(int64_t changes)
{
    return RunTransaction(WRITE_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        LSTATUS status = MakeCounterTable(tx);
        if (status != ERROR_SUCCESS)
            return status;
        // Never back: an export that read an older count may finish after a newer one.
        Statement mark(tx, "INSERT INTO layer_counters(name, value) VALUES(?, ?) "
                           "ON CONFLICT(name) DO UPDATE SET value = max(value, excluded.value)");
        mark.BindText(1, EXPORTED);
        mark.BindInt(2, changes);
        return mark.Step() == SQLITE_DONE ? ERROR_SUCCESS : SqliteFailure(tx);
    });
}
