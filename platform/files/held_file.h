// Whether a handle of the layer holds a file open. Every handle holds a lock on its file, so an
// exclusive lock that can be taken means nobody has it open.
#pragma once

#include <cstdint>

// 0 when a handle holds the regular file at path open. Otherwise 1, and *lock is the descriptor whose
// exclusive lock now keeps the layer's openers out until it is closed, or -1 when path names no
// regular file that could be opened (then there is nothing to hold).
uint8_t LockUnheldFile(const char* path, int* lock);
