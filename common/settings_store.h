// The one setting: the exchange buffer size in megabytes, kept in the registry.
#pragma once

#include <cstdint>

#define COMPANY_KEY "Software\\KORVENHALL Software"
#define SETTINGS_KEY "Software\\KORVENHALL Software\\Parcella"
#define BUFFER_SIZE_VALUE "ExchangeBufferSize"
#define DEFAULT_BUFFER_MB 16
#define MAX_BUFFER_MB 2048

// Always delivers a setting of 1..MAX_BUFFER_MB, the default when none valid is stored.
void LoadBufferSetting(uint16_t* megabytes);
// 1 when stored; 0 for a value outside 1..MAX_BUFFER_MB or when the store cannot be written.
uint8_t SaveBufferSetting(uint16_t megabytes);
// Deletes the product key and, when no other product is left, the company key. 1 when all went well.
uint8_t RemoveSettings(void);
