// What the system tells a program about itself: its processors and the granularity of file views.
#pragma once

#include "layer/core/types.h"

typedef struct _SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;

// dwNumberOfProcessors counts the processors this process may run on; dwPageSize and
// dwAllocationGranularity are the system's page size, the alignment that a file view's offset needs
// here (on Windows it is 64 KiB).
void GetSystemInfo(LPSYSTEM_INFO systemInfo);
