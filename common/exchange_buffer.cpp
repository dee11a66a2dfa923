#include "file_transfer.h"
#include "part_file.h"

uint32_t ExchangeBufferSize(uint32_t settingBytes, uint32_t partSize)
{
    uint32_t partData = partSize - PART_HEADER_SIZE;
    return partData < settingBytes ? partData : settingBytes;
}
