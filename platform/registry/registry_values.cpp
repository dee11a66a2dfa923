// Values: query, set, delete and enumerate. Types and bytes are kept exactly as given; a null or
// empty name is the key's unnamed default value.
#include <cstring>

#include "layer/registry/registry_store.h"

namespace {

// Makes null and "" the same name, and gives RegSetValueExA a pointer that strlen can take.
const char* ValueName(LPCSTR name)
{
    return name != nullptr ? name : "";
}

// Hands a value's type and data to the caller as RegQueryValueExA and RegEnumValueA do: no data
// buffer means only the length is asked; a short buffer gets ERROR_MORE_DATA and the length needed.
LSTATUS DeliverData(DWORD storedType, const std::string& stored, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    // The type is handed over first, so the caller gets it even when the answer is
    // ERROR_MORE_DATA.
    if (type != nullptr)
        *type = storedType;
    if (data == nullptr) {
        if (dataLength != nullptr)
            *dataLength = static_cast<DWORD>(stored.size());
        return ERROR_SUCCESS;
    }
    // With 10 bytes stored and a buffer of 4, nothing is copied and *dataLength becomes 10.
    // dataLength is not checked here; both callers have already refused a data buffer without it.
    if (stored.size() > *dataLength) {
        *dataLength = static_cast<DWORD>(stored.size());
        return ERROR_MORE_DATA;
    }
    // Only the stored bytes are copied. A string that was set without its terminating zero comes
    // back without one.
    if (!stored.empty())
        memcpy(data, stored.data(), stored.size());
    *dataLength = static_cast<DWORD>(stored.size());
    return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataLength)
{
    (void)reserved;
    if (data != nullptr && dataLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    // Folded once outside the work, which may run again when the store is busy.
    std::string folded = FoldName(ValueName(valueName));
    return RunTransaction(READ_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle handle;
        LSTATUS status = ResolveHandleFor(tx, key, KEY_QUERY_VALUE, &handle);
        if (status != ERROR_SUCCESS)
            return status;
        Statement query(tx, "SELECT type, data FROM registry_values WHERE key = ? AND folded = ?");
        query.BindInt(1, handle.keyId);
        query.BindText(2, folded);
        int result = query.Step();
        // Also the answer for the default value of a key where none was set; a new key starts
        // without one.
        if (result == SQLITE_DONE)
            return ERROR_FILE_NOT_FOUND;
        if (result != SQLITE_ROW)
            return SqliteFailure(tx);
        return DeliverData(static_cast<DWORD>(query.ColumnInt(0)), query.ColumnBytes(1), type, data, dataLength);
    });
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD dataLength)
{
    (void)reserved;
    // Null data with length 0 is allowed and stores an empty value; BindBytes then binds an empty
    // blob, which the NOT NULL column needs.
    if (data == nullptr && dataLength != 0)
        return ERROR_INVALID_PARAMETER;
    const char* name = ValueName(valueName);
    // A name of 16383 bytes passes, one of 16384 is refused. The terminating zero is not counted.
    if (strlen(name) > MAX_VALUE_NAME)
        return ERROR_INVALID_PARAMETER;
    return RunTransaction(WRITE_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle handle;
        LSTATUS status = ResolveHandleFor(tx, key, KEY_SET_VALUE, &handle);
        if (status != ERROR_SUCCESS)
            return status;
        // An existing value keeps its name's case and its place in the enumeration.
        Statement upsert(tx, "INSERT INTO registry_values(key, name, folded, type, data) VALUES(?, ?, ?, ?, ?) "
                             "ON CONFLICT(key, folded) DO UPDATE SET type = excluded.type, data = excluded.data");
        upsert.BindInt(1, handle.keyId);
        upsert.BindText(2, name);
        // The folded name is what the conflict rule compares: setting "PATH" after "Path" updates
        // the one row, which keeps "Path" as its name.
        upsert.BindText(3, FoldName(name));
        upsert.BindInt(4, type);
        upsert.BindBytes(5, data, dataLength);
        if (upsert.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
        // Runs in the same transaction as the change, so value and count are committed or rolled
        // back together.
        return CountClassesChange(tx, handle.keyId);
    });
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR valueName)
{
    std::string folded = FoldName(ValueName(valueName));
    return RunTransaction(WRITE_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle handle;
        LSTATUS status = ResolveHandleFor(tx, key, KEY_SET_VALUE, &handle);
        if (status != ERROR_SUCCESS)
            return status;
        Statement remove(tx, "DELETE FROM registry_values WHERE key = ? AND folded = ?");
        remove.BindInt(1, handle.keyId);
        remove.BindText(2, folded);
        if (remove.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
        // A DELETE that matches no row also ends with SQLITE_DONE, so only the row count tells
        // whether the value existed. It must be read before CountClassesChange runs further
        // statements on the same connection.
        if (sqlite3_changes(tx->db) == 0)
            return ERROR_FILE_NOT_FOUND;
        return CountClassesChange(tx, handle.keyId);
    });
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameLength, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD dataLength)
{
    (void)reserved;
    // The name buffer is required, but the data buffer is optional: without one, DeliverData
    // reports just the type and the length.
    if (valueName == nullptr || valueNameLength == nullptr || (data != nullptr && dataLength == nullptr))
        return ERROR_INVALID_PARAMETER;
    return RunTransaction(READ_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle handle;
        LSTATUS status = ResolveHandleFor(tx, key, KEY_QUERY_VALUE, &handle);
        if (status != ERROR_SUCCESS)
            return status;
        // In the order the values were first written, as Windows lists them.
        Statement query(tx,
                        "SELECT name, type, data FROM registry_values WHERE key = ? ORDER BY rowid LIMIT 1 OFFSET ?");
        query.BindInt(1, handle.keyId);
        // As in RegEnumKeyExA the index is a position, so deleting a value moves the later ones
        // down by one.
        query.BindInt(2, index);
        int result = query.Step();
        if (result == SQLITE_DONE)
            return ERROR_NO_MORE_ITEMS;
        if (result != SQLITE_ROW)
            return SqliteFailure(tx);
        std::string name = query.ColumnBytes(0);
        // The name goes first. If it does not fit, type and data are left untouched; if it fits
        // but the data does not, the call answers ERROR_MORE_DATA with the name already copied and
        // *valueNameLength already changed, so both lengths must be set again before a repeat.
        LSTATUS copied = CopyName(name, valueName, valueNameLength);
        if (copied != ERROR_SUCCESS)
            return copied;
        return DeliverData(static_cast<DWORD>(query.ColumnInt(1)), query.ColumnBytes(2), type, data, dataLength);
    });
}
