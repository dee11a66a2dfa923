// The floor's file calls: what the layer's CreateFileA, ReadFile, WriteFile, GetFileSize,
// CloseHandle, MoveFileExA, DeleteFileA and file views come down to on Linux, as bare system calls.
#pragma once

#include <cstdint>
#include <string>

#include <sys/stat.h>

// The layer reads ahead for a file opened read-only without sharing: a read below this size that finds
// nothing ahead first fills the read-ahead with one read, and every read takes what lies ahead first.
// So a header costs one read, and the first data chunk of a part comes partly from it.
const uint32_t READ_AHEAD_SIZE = 256;

struct OpenFile {
    int fd;
    uint8_t readsAhead;  // read-only and unshared
    uint32_t start;
    uint32_t end;
    uint8_t ahead[READ_AHEAD_SIZE];
};

// Reports what failed, with errno's text, and ends the floor with exit code 1.
[[noreturn]] void Fail(const char* what, const std::string& path);

// Sleep(0).
void Yield();

// CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, flags, NULL), with the read-ahead hint for
// FILE_FLAG_SEQUENTIAL_SCAN.
void OpenForReading(const std::string& path, uint8_t sequential, OpenFile* file);
// A file that a handle with DELETE creates is made without a name in its folder, locked; a file of
// that name that it replaces is held, not emptied, until the new one is marked for deletion.
struct MadeFile {
    OpenFile file;
    std::string name;
    int replaced;
    struct stat replacedStatus;
};
// CreateFileA(path, GENERIC_WRITE | DELETE, 0, NULL, CREATE_ALWAYS, flags, NULL): the name looked at;
// a file there is held. Write-only: no read-ahead hint.
void CreateForWriting(const std::string& path, MadeFile* made);
// CreateFileA(path, access | DELETE, 0, NULL, CREATE_NEW, 0, NULL), GENERIC_WRITE alone or with
// GENERIC_READ (readable 1); 0 when the name is taken.
uint8_t CreateNewFile(const std::string& path, uint8_t readable, MadeFile* made);
// SetFileInformationByHandle(FileDispositionInfo, TRUE): what the new file replaces loses its name.
void MarkUnfinished(MadeFile* made);
// SetFileInformationByHandle(FileDispositionInfo, FALSE): the file takes its name.
void MarkFinished(MadeFile* made);
// Before the check, Mender makes sure that the join may take the target's name: GetFileAttributesA,
// and for a file there an open for writing, shared, closed at once.
void CheckTarget(const std::string& targetPath);
// Before the join file takes the target's name, it takes the replaced file's permission bits, group
// and owner (GetFileSecurityA, SetKernelObjectSecurity).
void TakeSecurityOf(MadeFile* made, const std::string& targetPath);
// MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING).
void MoveReplacing(const std::string& from, const std::string& to);
// DeleteFileA(path) of a file that nobody holds; 1 when it was there and is gone, 0 when there was none.
uint8_t DeleteUnheldFile(const std::string& path);
void CloseFile(OpenFile* file);
// GetFileSize.
uint64_t FileSize(OpenFile* file, const std::string& path);

// ReadFile of count bytes: what lies ahead first, then the descriptor until count bytes or the end.
uint8_t ReadExactly(OpenFile* file, uint8_t* target, uint32_t count);
// ReadFile of up to count bytes (at least READ_AHEAD_SIZE, with nothing read ahead), as many as the
// file still holds; their number.
uint32_t ReadUpTo(OpenFile* file, const std::string& path, uint8_t* target, uint32_t count);
// WriteFile of count bytes.
uint8_t WriteExactly(OpenFile* file, const uint8_t* source, uint32_t count);
// CopyBlocks: one read, a yield and one write per chunk.
uint8_t CopyData(OpenFile* destination, OpenFile* source, uint64_t count, uint8_t* buffer, uint32_t bufferSize);

// CreateFileMappingA(file, NULL, PAGE_READONLY, ...): the access and the size looked at.
void MapFile(const OpenFile* file, const std::string& path);
// MapViewOfFile: the view's bytes read at offset with positioned reads.
uint8_t ReadView(const OpenFile* file, uint8_t* view, uint32_t count, uint64_t offset);
