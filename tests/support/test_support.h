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

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadWholeFile(const std::string& path);
bool FileExists(const std::string& path);
// Bytes 0..n-1 of a fixed pseudo-random sequence, so that every slice of a source is distinct.
std::vector<uint8_t> PatternBytes(size_t count, uint32_t seed = 1);
