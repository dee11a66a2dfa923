// Files on POSIX descriptors, with Windows' sharing and read-only rules, and the current directory.
#pragma once

#include "types.h"

#define MAX_PATH 260

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u

#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define FILE_SHARE_DELETE 0x00000004u

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000u

#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define MOVEFILE_REPLACE_EXISTING 0x00000001u

#define PAGE_READONLY 0x02u
#define FILE_MAP_READ 0x0004u

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                   LPSECURITY_ATTRIBUTES securityAttributes, DWORD creationDisposition,
                   DWORD flagsAndAttributes, HANDLE templateFile);
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped);
BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped);
DWORD GetFileSize(HANDLE file, LPDWORD fileSizeHigh);
BOOL CloseHandle(HANDLE object);
BOOL DeleteFileA(LPCSTR fileName);
// Renames a file within its file system; with MOVEFILE_REPLACE_EXISTING it takes the place of what
// has the new name, a link itself and never what the link leads to.
BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags);
DWORD GetCurrentDirectoryA(DWORD bufferLength, LPSTR buffer);

// Read-only views of an open file, through the handle it was opened with (so a file held without
// sharing stays held). CreateFileMappingA: unnamed, PAGE_READONLY, of a handle with read access; a
// maximum size of 0 is the file's present size, and the mapping keeps the file open. MapViewOfFile:
// FILE_MAP_READ, at an offset that is a multiple of the allocation granularity (GetSystemInfo), of
// count bytes within the mapping (0: to its end). A view holds the file's bytes as they are when it is
// made, read into memory of its own: the programs read each view right after making it, and a true
// mapping would end the process (SIGBUS) when another program shortened the file under it, which
// advisory locks cannot prevent. A view that finds the file shorter than asked is not made.
HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES attributes, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name);
LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap);
BOOL UnmapViewOfFile(LPCVOID baseAddress);
