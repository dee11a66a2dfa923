// Keys: open, create, delete, enumerate and close. A subkey path is a series of names separated by
// backslashes; a null or empty path means the key itself.
#include <vector>

#include "layer/registry/registry_store.h"

namespace {

// The access a handle gets: generic rights mapped to the key rights, the WOW64 view bits dropped.
REGSAM EffectiveAccess(REGSAM desired)
{
    // Keeps the key rights in the low byte and the standard rights in bits 16 to 23; the generic
    // bits are dropped here and translated below. For example 0x20119 (KEY_READ with a view bit)
    // becomes 0x20019.
    REGSAM access = desired & 0x00FF00FFu & ~0x0300u;
    // Generic read and generic execute both give KEY_READ.
    if ((desired & 0x80000000u) != 0 || (desired & 0x20000000u) != 0)
        access |= KEY_READ;
    if ((desired & 0x40000000u) != 0)
        access |= KEY_WRITE;
    if ((desired & 0x10000000u) != 0)
        access |= KEY_ALL_ACCESS;
    return access;
}

// Splits a subkey path into its names; one trailing backslash is allowed, empty names are not.
LSTATUS SplitKeyPath(LPCSTR subKey, std::vector<std::string>* names)
{
    // An empty list is a valid answer: WalkPath then stays at the starting key.
    names->clear();
    if (subKey == nullptr || subKey[0] == '\0')
        return ERROR_SUCCESS;
    std::string current;
    const char* p = subKey;
    for (;; ++p) {
        if (*p == '\\' || *p == '\0') {
            // An empty name passes only at the end of the string and after at least one name.
            // "Software\Vendor\" gives two names, while "\Software", "a\\b" and a lone backslash
            // are refused.
            if (current.empty() && !(*p == '\0' && !names->empty()))
                return ERROR_INVALID_PARAMETER;
            // The limit holds for each name, not for the path as a whole.
            if (current.size() > MAX_KEY_NAME)
                return ERROR_INVALID_PARAMETER;
            if (!current.empty())
                names->push_back(current);
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current.push_back(*p);
        }
    }
    return ERROR_SUCCESS;
}

// ERROR_SUCCESS with the child's id, ERROR_FILE_NOT_FOUND, or the store's failure.
LSTATUS FindChild(Transaction* tx, int64_t parent, const std::string& name, int64_t* child)
{
    // UNIQUE(parent, folded) in the schema means that at most one row matches. *child is written
    // only when there is one; RegCreateKeyExA relies on that, because it passes the same variable
    // as parent and child.
    Statement query(tx, "SELECT id FROM registry_keys WHERE parent = ? AND folded = ?");
    query.BindInt(1, parent);
    query.BindText(2, FoldName(name.c_str()));
    int result = query.Step();
    if (result == SQLITE_ROW) {
        *child = query.ColumnInt(0);
        return ERROR_SUCCESS;
    }
    if (result == SQLITE_DONE)
        return ERROR_FILE_NOT_FOUND;
    return SqliteFailure(tx);
}

// Follows the names down from start, one lookup for each level, and stops at the first that is
// missing or fails. *found is set only when the whole path exists; with no names it is start
// itself.
LSTATUS WalkPath(Transaction* tx, int64_t start, const std::vector<std::string>& names, int64_t* found)
{
    int64_t current = start;
    for (const std::string& name : names) {
        LSTATUS status = FindChild(tx, current, name, &current);
        if (status != ERROR_SUCCESS)
            return status;
    }
    *found = current;
    return ERROR_SUCCESS;
}

// Stores the name as written for enumeration and its folded form for lookups. The new id is read
// from the connection straight after the insert, before another statement can change it.
LSTATUS InsertChild(Transaction* tx, int64_t parent, const std::string& name, int64_t* child)
{
    Statement insert(tx, "INSERT INTO registry_keys(parent, name, folded) VALUES(?, ?, ?)");
    insert.BindInt(1, parent);
    insert.BindText(2, name);
    insert.BindText(3, FoldName(name.c_str()));
    if (insert.Step() != SQLITE_DONE)
        return SqliteFailure(tx);
    *child = sqlite3_last_insert_rowid(tx->db);
    return ERROR_SUCCESS;
}

// Counts direct children only, which is enough for RegDeleteKeyA to tell whether a key has
// subkeys.
LSTATUS CountChildren(Transaction* tx, int64_t key, int64_t* count)
{
    Statement query(tx, "SELECT count(*) FROM registry_keys WHERE parent = ?");
    query.BindInt(1, key);
    if (query.Step() != SQLITE_ROW)
        return SqliteFailure(tx);
    *count = query.ColumnInt(0);
    return ERROR_SUCCESS;
}

uint8_t IsRootId(int64_t id)
{
    return (id == ROOT_ID_CLASSES_ROOT || id == ROOT_ID_CURRENT_USER || id == ROOT_ID_LOCAL_MACHINE) ? 1 : 0;
}

}  // namespace

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM desired, PHKEY result)
{
    (void)options;
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    // The path is split before the transaction starts, so a malformed one fails without touching
    // the store.
    std::vector<std::string> names;
    LSTATUS status = SplitKeyPath(subKey, &names);
    if (status != ERROR_SUCCESS)
        return status;
    REGSAM access = EffectiveAccess(desired);
    return RunTransaction(READ_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle parent;
        // The parent handle's own access bits are not consulted; the new handle's rights come from
        // desired alone.
        LSTATUS found = ResolveHandle(tx, key, &parent);
        if (found != ERROR_SUCCESS)
            return found;
        int64_t target = 0;
        found = WalkPath(tx, parent.keyId, names, &target);
        if (found != ERROR_SUCCESS)
            return found;
        // As HKEY_LOCAL_MACHINE for a user who is not an administrator.
        if (tx->readOnly == 1 && (access & WRITE_ACCESS_BITS) != 0)
            return ERROR_ACCESS_DENIED;
        // The generation ties the handle to this store, so that ResolveHandle can refuse it after
        // a switch to another one.
        KeyHandle opened{target, access, tx->generation};
        *result = AddHandle(&opened);
        return ERROR_SUCCESS;
    });
}

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM desired,
                        LPSECURITY_ATTRIBUTES securityAttributes, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)keyClass;
    (void)options;
    (void)securityAttributes;
    if (result == nullptr)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::vector<std::string> names;
    LSTATUS status = SplitKeyPath(subKey, &names);
    if (status != ERROR_SUCCESS)
        return status;
    REGSAM access = EffectiveAccess(desired);
    DWORD outcome = REG_OPENED_EXISTING_KEY;
    // Kept as a named function because it may run twice: first as a write, then as a read on a
    // store that may not be written.
    auto work = [&](Transaction* tx) -> LSTATUS {
        // RunTransaction repeats the work after a busy store rolled it back. Without this reset, a
        // key created in the undone attempt would still be reported as new when another process
        // has created it meanwhile.
        outcome = REG_OPENED_EXISTING_KEY;
        KeyHandle parent;
        LSTATUS found = ResolveHandle(tx, key, &parent);
        if (found != ERROR_SUCCESS)
            return found;
        if (tx->readOnly == 1 && (access & WRITE_ACCESS_BITS) != 0)
            return ERROR_ACCESS_DENIED;
        int64_t current = parent.keyId;
        // Walks down and creates what is missing. With only "Software" present,
        // "Software\Vendor\App" takes one lookup that succeeds and two inserts, all in one
        // transaction, so a failure halfway leaves neither key behind.
        for (const std::string& name : names) {
            found = FindChild(tx, current, name, &current);
            if (found == ERROR_FILE_NOT_FOUND) {
                // Reached in the read-only run: existing keys can be opened there, but a missing
                // one cannot be added.
                if (tx->readOnly == 1)
                    return ERROR_ACCESS_DENIED;
                // FindChild left current unchanged when it found nothing, so it is still the
                // parent that the new key belongs under.
                found = InsertChild(tx, current, name, &current);
                outcome = REG_CREATED_NEW_KEY;
            }
            if (found != ERROR_SUCCESS)
                return found;
        }
        // Counted once however many keys were created. The starting key stands for them all, since
        // they lie below it and so under the same root.
        if (outcome == REG_CREATED_NEW_KEY) {
            found = CountClassesChange(tx, parent.keyId);
            if (found != ERROR_SUCCESS)
                return found;
        }
        KeyHandle opened{current, access, tx->generation};
        *result = AddHandle(&opened);
        return ERROR_SUCCESS;
    };
    // A store that may not be written still opens existing keys for reading.
    status = RunTransaction(WRITE_TRANSACTION, work);
    // The second run is only for callers that asked for no write access and got no handle from the
    // first. A request with write bits keeps its ERROR_ACCESS_DENIED.
    if (status == ERROR_ACCESS_DENIED && *result == nullptr && (access & WRITE_ACCESS_BITS) == 0)
        status = RunTransaction(READ_TRANSACTION, work);
    // On failure the caller's disposition is left untouched.
    if (status == ERROR_SUCCESS && disposition != nullptr)
        *disposition = outcome;
    return status;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    // Null is refused here although RegOpenKeyExA takes it for the key itself; an empty string
    // still means the key itself.
    if (subKey == nullptr)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> names;
    LSTATUS status = SplitKeyPath(subKey, &names);
    if (status != ERROR_SUCCESS)
        return status;
    return RunTransaction(WRITE_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle parent;
        LSTATUS found = ResolveHandle(tx, key, &parent);
        if (found != ERROR_SUCCESS)
            return found;
        int64_t target = 0;
        found = WalkPath(tx, parent.keyId, names, &target);
        if (found != ERROR_SUCCESS)
            return found;
        int64_t children = 0;
        found = CountChildren(tx, target, &children);
        if (found != ERROR_SUCCESS)
            return found;
        // A key with subkeys cannot be deleted, nor can a root.
        if (children != 0 || IsRootId(target) == 1)
            return ERROR_ACCESS_DENIED;
        // The schema has no foreign keys, so the values must be deleted explicitly or their rows
        // would stay behind without a key. Handles still open on the key remain in the table and
        // get ERROR_KEY_DELETED when next used.
        Statement values(tx, "DELETE FROM registry_values WHERE key = ?");
        values.BindInt(1, target);
        if (values.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
        Statement keys(tx, "DELETE FROM registry_keys WHERE id = ?");
        keys.BindInt(1, target);
        if (keys.Step() != SQLITE_DONE)
            return SqliteFailure(tx);
        return CountClassesChange(tx, parent.keyId);
    });
}

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved, LPSTR keyClass,
                      LPDWORD classLength, PFILETIME lastWriteTime)
{
    (void)reserved;
    if (name == nullptr || nameLength == nullptr)
        return ERROR_INVALID_PARAMETER;
    return RunTransaction(READ_TRANSACTION, [&](Transaction* tx) -> LSTATUS {
        KeyHandle parent;
        LSTATUS found = ResolveHandleFor(tx, key, KEY_ENUMERATE_SUB_KEYS, &parent);
        if (found != ERROR_SUCCESS)
            return found;
        // The position is counted afresh on each call, in order of the folded name. Changes
        // between calls therefore shift it: with A, B and C, deleting A after index 0 makes index
        // 1 answer C and skips B. Deleting from the highest index down avoids this.
        Statement query(tx, "SELECT name FROM registry_keys WHERE parent = ? ORDER BY folded LIMIT 1 OFFSET ?");
        query.BindInt(1, parent.keyId);
        query.BindInt(2, index);
        int result = query.Step();
        if (result == SQLITE_DONE)
            return ERROR_NO_MORE_ITEMS;
        if (result != SQLITE_ROW)
            return SqliteFailure(tx);
        std::string childName = query.ColumnBytes(0);
        // On success *nameLength shrinks from the buffer's size to the name's length, so a caller
        // that loops must set it again before the next index.
        LSTATUS copied = CopyName(childName, name, nameLength);
        if (copied != ERROR_SUCCESS)
            return copied;
        // Keys have no class here.
        if (keyClass != nullptr && classLength != nullptr && *classLength > 0)
            keyClass[0] = '\0';
        if (classLength != nullptr)
            *classLength = 0;
        // The store keeps no write times, so the time is reported as zero.
        if (lastWriteTime != nullptr) {
            lastWriteTime->dwLowDateTime = 0;
            lastWriteTime->dwHighDateTime = 0;
        }
        return ERROR_SUCCESS;
    });
}

// Touches only the handle table, not the store, so it works even when the store cannot be opened.
// Closing a root succeeds and changes nothing; closing another handle twice gives
// ERROR_INVALID_HANDLE the second time, because handle values are not given out again.
LSTATUS RegCloseKey(HKEY key)
{
    return RemoveHandle(key) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}
