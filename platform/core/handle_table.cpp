// The table behind HANDLE values. It is split by handle value into shards of their own lock, so that
// threads working on different handles (the hashing threads, each on its own part) do not wait for
// each other.
#include "layer/core/handle_table.h"

#include "layer/core/errors.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include <unistd.h>

namespace {

const size_t SHARDS = 16;

struct alignas(64) HandleShard {
    std::mutex lock;
    std::unordered_map<uintptr_t, std::shared_ptr<HandleRecord>> records;
};

// Built on first use, so that handles work in static initializers of other files too.
struct HandleTable {
    std::atomic<uintptr_t> lastValue{0};
    HandleShard shards[SHARDS];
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

// Consecutive handles lie in different shards.
HandleShard& ShardOf(uintptr_t value)
{
    return Table().shards[(value / HANDLE_STEP) % SHARDS];
}

}  // namespace

HandleRecord::~HandleRecord()
{
    if (fd >= 0)
        close(fd);
}

HANDLE InsertHandle(std::shared_ptr<HandleRecord> record)
{
    uintptr_t value = Table().lastValue.fetch_add(HANDLE_STEP) + HANDLE_STEP;
    HandleShard& shard = ShardOf(value);
    std::lock_guard<std::mutex> guard(shard.lock);
    shard.records.emplace(value, std::move(record));
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<HandleRecord> LookupAnyHandle(HANDLE handle)
{
    {
        HandleShard& shard = ShardOf(ValueOf(handle));
        std::lock_guard<std::mutex> guard(shard.lock);
        auto entry = shard.records.find(ValueOf(handle));
        if (entry != shard.records.end())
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
    std::vector<std::shared_ptr<HandleRecord>> records;
    for (HandleShard& shard : Table().shards) {
        std::lock_guard<std::mutex> guard(shard.lock);
        for (auto& entry : shard.records)
            records.push_back(entry.second);
    }
    return records;
}

std::shared_ptr<HandleRecord> TakeHandle(HANDLE handle)
{
    {
        HandleShard& shard = ShardOf(ValueOf(handle));
        std::lock_guard<std::mutex> guard(shard.lock);
        auto entry = shard.records.find(ValueOf(handle));
        if (entry != shard.records.end()) {
            std::shared_ptr<HandleRecord> record = std::move(entry->second);
            shard.records.erase(entry);
            return record;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}
