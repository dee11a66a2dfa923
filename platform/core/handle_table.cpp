// The table behind HANDLE values, and CloseHandle for every kind of object in it.
#include "handle_table.h"

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

#include "error_codes.h"

namespace {

// Built on first use, so that handles work in static initializers of other files too.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<HandleRecord>> records;
    uintptr_t lastValue = 0;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable;  // never destroyed: handles stay usable during exit
    return *table;
}

// Handle values step by 4 as on Windows; they start far from 0 and never come back round.
const uintptr_t HANDLE_STEP = 4;

uintptr_t ValueOf(HANDLE handle)
{
    return reinterpret_cast<uintptr_t>(handle);
}

}  // namespace

HandleRecord::~HandleRecord()
{
    if (fd >= 0)
        close(fd);
}

HANDLE InsertHandle(std::shared_ptr<HandleRecord> record)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    table.lastValue += HANDLE_STEP;
    table.records.emplace(table.lastValue, std::move(record));
    return reinterpret_cast<HANDLE>(table.lastValue);
}

std::shared_ptr<HandleRecord> LookupAnyHandle(HANDLE handle)
{
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto entry = table.records.find(ValueOf(handle));
        if (entry != table.records.end())
            return entry->second;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<HandleRecord> LookupHandle(HANDLE handle, HandleKind kind)
{
    std::shared_ptr<HandleRecord> record = LookupAnyHandle(handle);
    if (record && record->kind != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return record;
}

std::vector<std::shared_ptr<HandleRecord>> EveryHandleRecord(void)
{
    HandleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::vector<std::shared_ptr<HandleRecord>> records;
    for (auto& entry : table.records)
        records.push_back(entry.second);
    return records;
}

BOOL CloseHandle(HANDLE object)
{
    std::shared_ptr<HandleRecord> record;
    {
        HandleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        auto entry = table.records.find(ValueOf(object));
        if (entry == table.records.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        record = std::move(entry->second);
        table.records.erase(entry);
    }
    DWORD named = SettleFileName(record.get());
    // When no call on another thread still uses the object, close it here so that a failing close
    // (a write-back error) reaches the caller; otherwise the last user's reference closes it.
    if (record->fd >= 0 && record.use_count() == 1) {
        int fd = record->fd;
        record->fd = -1;
        if (close(fd) != 0) {
            SetLastError(ErrorFromErrno(errno, ERROR_GEN_FAILURE));
            return FALSE;
        }
    }
    if (named != 0) {
        SetLastError(named);
        return FALSE;
    }
    return TRUE;
}
