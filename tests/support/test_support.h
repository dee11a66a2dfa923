// Helpers shared by the unit tests of both targets: a temporary folder per test and file contents.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "win_api.h"

// A fresh, empty folder that is removed again with everything in it.
struct TempFolder {
    std::string path;  // without a trailing separator
};
void MakeTempFolder(TempFolder* folder);
void RemoveTempFolder(TempFolder* folder);
std::string JoinPath(const std::string& folder, const std::string& name);

// Points HOME, the XDG data, config, cache and state folders and the runtime folder (mode 700) of
// this process and of the processes it starts at folders of its own, made on the first call and
// removed when the process ends: the desktop files that the Linux layer exports from the integration
// keys land there, never among the user's own, and a named mutex (Steward's single instance) never
// meets one of a program open elsewhere for the same user.
void UsePrivateHome(void);

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Bytes 0..n-1 of a fixed pseudo-random sequence, so that every slice of a source is distinct.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed = 1);

// Files through the programs' own service, as the workers open them.
HANDLE OpenForReading(const std::string& path);    // GENERIC_READ, no sharing, OPEN_EXISTING
HANDLE CreateForWriting(const std::string& path);  // GENERIC_WRITE, no sharing, CREATE_ALWAYS
// Reads exactly one byte at the handle's position; false at the end or on failure.
bool ReadOneByte(HANDLE file, uint8_t* byte);
// Gives the file the size without writing data (sparse where the file system allows).
void SetFileLength(const std::string& path, uint64_t size);

// The 17 header bytes of a part, encoded here independently of the programs' writer.
std::vector<uint8_t> PartHeaderBytes(uint8_t marker, uint32_t fileSize, uint32_t index, uint64_t sourceSize);

// SHA-256 of bytes in lowercase hex, straight from the platform's cryptography service.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);
