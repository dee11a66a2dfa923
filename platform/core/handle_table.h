// The table behind HANDLE values: each value names one open file, thread or mutex of the process.
// Values are never 0 and never INVALID_HANDLE_VALUE, and a closed value is never handed out again,
// so a stale handle cannot reach an object opened later.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "parcella_layer.h"

enum class HandleKind : uint8_t { File, Thread, Mutex };

struct ThreadState;

// Bytes read from a file ahead of its small reads, for handles that nobody else may change the file
// through: a header read field by field costs one system call instead of one per field. The
// descriptor's position is past them; the handle's position is at start.
const uint32_t READ_AHEAD_SIZE = 256;

struct ReadAhead {
    std::mutex lock;
    uint32_t start = 0;
    uint32_t end = 0;
    char bytes[READ_AHEAD_SIZE];
};

// What a file handle opened with DELETE keeps for marking its file for deletion.
struct FileDisposition {
    std::string name;       // the name it was opened under
    int access = 0;         // O_RDONLY, O_WRONLY or O_RDWR
    uint8_t exclusive = 0;  // the lock it holds is exclusive
    uint8_t created = 0;    // this open made the file
    uint8_t emptied = 0;    // this open emptied a file that was there
    uint8_t marked = 0;     // the file goes when the handle is closed or the process ends
    uint8_t unnamed = 0;    // marked, and made anew without a name: nothing is left to remove
};

struct HandleRecord {
    HandleKind kind = HandleKind::File;
    int fd = -1;                          // files and named mutexes; closed with the last reference
    std::unique_ptr<ReadAhead> ahead;     // read-only files opened with share mode 0
    std::unique_ptr<FileDisposition> disposition;  // files opened with DELETE
    std::shared_ptr<ThreadState> thread;  // threads
    ~HandleRecord();
};

// Enters the record and answers its new handle.
HANDLE InsertHandle(std::shared_ptr<HandleRecord> record);

// The record behind a handle of the given kind; null with ERROR_INVALID_HANDLE as last error when the
// handle is unknown, closed or of another kind. The caller's reference keeps the object open even if
// another thread closes the handle meanwhile.
std::shared_ptr<HandleRecord> LookupHandle(HANDLE handle, HandleKind kind);

// The same for any kind of object.
std::shared_ptr<HandleRecord> LookupAnyHandle(HANDLE handle);

// Removes the name of a file that is marked for deletion and still has one, when the name still
// leads to that file. CloseHandle does this for its handle; the end of the process for all of them.
void RemoveMarkedName(HandleRecord* record);
void RemoveEveryMarkedName(void);
