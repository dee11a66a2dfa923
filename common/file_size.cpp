// Measuring an open file in 64 bits.
#include "file_transfer.h"

uint8_t GetFileSize64(HANDLE file, uint64_t* size)
{
    // A low part of 0xFFFFFFFF is a valid size; only the last-error value tells a failure.
    SetLastError(ERROR_SUCCESS);
    DWORD high = 0;
    DWORD low = GetFileSize(file, &high);
    if (GetLastError() != ERROR_SUCCESS)
        return 0;
    *size = ((uint64_t)high << 32) | low;
    return 1;
}
