// The table of open key handles. A handle names a key by its id, so it keeps referring to that
// key (or learns that it was deleted) whatever happens to its path. Ids are never reused.
#include <mutex>
#include <unordered_map>

#include "layer/registry/registry_store.h"

namespace {

// A lock of its own, since RegCloseKey comes here without a transaction. Other calls take it
// inside RunTransaction, so it comes after the store's lock; nothing here asks for the store while
// holding it.
std::mutex handleLock;
std::unordered_map<uintptr_t, KeyHandle> handles;
uintptr_t nextHandle = 0x1000;

uint8_t RootHandle(HKEY key, KeyHandle* handle)
{
    int64_t id = 0;
    if (key == HKEY_CLASSES_ROOT)
        id = ROOT_ID_CLASSES_ROOT;
    else if (key == HKEY_CURRENT_USER)
        id = ROOT_ID_CURRENT_USER;
    else if (key == HKEY_LOCAL_MACHINE)
        id = ROOT_ID_LOCAL_MACHINE;
    else
        return 0;
    handle->keyId = id;
    handle->access = KEY_ALL_ACCESS;
    // Stores are numbered from 1, so 0 marks a root and lets ResolveHandle accept it in whichever
    // store is open.
    handle->generation = 0;
    return 1;
}

}  // namespace

uint8_t LookUpHandle(HKEY key, KeyHandle* handle)
{
    if (RootHandle(key, handle) == 1)
        return 1;
    std::lock_guard<std::mutex> lock(handleLock);
    auto found = handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == handles.end())
        return 0;
    *handle = found->second;
    return 1;
}

HKEY AddHandle(const KeyHandle* handle)
{
    std::lock_guard<std::mutex> lock(handleLock);
    uintptr_t value = nextHandle;
    nextHandle += 4;
    handles[value] = *handle;
    return reinterpret_cast<HKEY>(value);
}

uint8_t RemoveHandle(HKEY key)
{
    KeyHandle root;
    if (RootHandle(key, &root) == 1)
        return 1;
    std::lock_guard<std::mutex> lock(handleLock);
    return handles.erase(reinterpret_cast<uintptr_t>(key)) == 1 ? 1 : 0;
}

LSTATUS ResolveHandle(Transaction* tx, HKEY key, KeyHandle* handle)
{
    if (LookUpHandle(key, handle) != 1)
        return ERROR_INVALID_HANDLE;
    // Another store may use the same id for a different key, so the generation is compared before
    // the id is looked up.
    if (handle->generation != 0 && handle->generation != tx->generation)
        return ERROR_INVALID_HANDLE;
    Statement query(tx, "SELECT 1 FROM registry_keys WHERE id = ?");
    query.BindInt(1, handle->keyId);
    int result = query.Step();
    if (result == SQLITE_ROW)
        return ERROR_SUCCESS;
    // Ids are not reused (AUTOINCREMENT), so a missing row means that the key was deleted after
    // the handle was opened.
    if (result == SQLITE_DONE)
        return ERROR_KEY_DELETED;
    return SqliteFailure(tx);
}

LSTATUS ResolveHandleFor(Transaction* tx, HKEY key, REGSAM needed, KeyHandle* handle)
{
    LSTATUS status = ResolveHandle(tx, key, handle);
    if (status != ERROR_SUCCESS)
        return status;
    // Every needed bit must be there: a KEY_READ handle (0x20019) passes for KEY_QUERY_VALUE (0x1)
    // but not for KEY_SET_VALUE (0x2).
    if ((handle->access & needed) != needed)
        return ERROR_ACCESS_DENIED;
    return ERROR_SUCCESS;
}

LSTATUS CopyName(const std::string& name, LPSTR buffer, LPDWORD length)
{
    // "Software" has 8 characters and needs *length of at least 9. When it is too small, buffer
    // and *length both stay as they were, so the caller does not learn the size needed.
    if (name.size() + 1 > *length)
        return ERROR_MORE_DATA;
    name.copy(buffer, name.size());
    buffer[name.size()] = '\0';
    *length = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}
