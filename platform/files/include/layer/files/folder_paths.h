// Folders of paths: the folder that holds a path, and a folder made with every one above it.
#pragma once

#include <cstdint>
#include <string>

// The path up to its last '/': "." for a bare name, "/" for a name in the root.
std::string FolderOf(const std::string& path);
// Creates the folder and every missing folder above it, private to the user; 1 when it is there.
uint8_t MakeFolders(const std::string& folder);
