// Moving file data through the exchange buffer, and the workers' progress reports.
#pragma once

#include <cstdint>

#include "progress_resource.h"
#include "win_api.h"

#define PROGRESS_RANGE 10000
#define WM_WORKER_DONE (WM_APP + 1)

// The exchange buffer's size in bytes: the setting, but never more than one part's data (the part
// size minus its header), so that a chunk never exceeds what a part carries.
uint32_t ExchangeBufferSize(uint32_t settingBytes, uint32_t partSize);

// The exchange buffer from the heap, placed for fast copies to and from part files: bufferSize bytes,
// or where the process cannot have that many in one piece half of it, a quarter, and so on down to
// 1 MiB, with bufferSize set to what it got; null when memory is short even for that. Freed only with
// FreeExchangeBuffer, which accepts null.
uint8_t* AllocateExchangeBuffer(uint32_t* bufferSize);
void FreeExchangeBuffer(uint8_t* buffer);

// The 64-bit size of an open file: 1 and the size, or 0 with size unchanged.
uint8_t GetFileSize64(HANDLE file, uint64_t* size);

// Moves exactly count bytes from source to destination at their current positions, bufferSize bytes
// at a time, one read and one write per chunk. 1 when all count bytes moved, else 0.
uint8_t CopyBlocks(HANDLE destination, HANDLE source, uint64_t count, uint8_t* buffer, uint32_t bufferSize);

// Sets the progress bar, the status line (statusFormat with done, total, percentage) and the window
// text (titleFormat with the percentage), each handled by the window's own thread.
void ReportProgress(HWND window, uint32_t done, uint32_t total, const char* statusFormat, const char* titleFormat);
