// Moving an exact number of bytes between two open files through the caller's exchange buffer.
#include "file_transfer.h"

uint8_t CopyBlocks(HANDLE destination, HANDLE source, uint64_t count, uint8_t* buffer, uint32_t bufferSize)
{
    if (destination == NULL || source == NULL || count == 0 || buffer == NULL || bufferSize == 0)
        return 0;

    for (;;) {
        DWORD chunk = bufferSize;
        if (count <= bufferSize)
            chunk = (DWORD)count;
        count = count - chunk;

        DWORD transferred = 0;
        if (!ReadFile(source, buffer, chunk, &transferred, NULL))
            return 0;
        // A read that falls short means the source changed under the copy: nothing of this pass is
        // written, since the buffer holds fewer bytes than asked, and the copy counts as failed.
        if (transferred != chunk)
            return 0;
        Sleep(0);

        transferred = 0;
        if (!WriteFile(destination, buffer, chunk, &transferred, NULL))
            return 0;
        if (transferred != chunk)
            return 0;

        if (count == 0)
            return 1;
    }
}
