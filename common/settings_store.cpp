// The exchange buffer size, kept as one REG_DWORD under HKEY_LOCAL_MACHINE. Every key is opened
// with KEY_ALL_ACCESS, also for reading, so a user who may not write the store gets the default.
#include "settings_store.h"

#include "win_api.h"

void LoadBufferSetting(uint16_t* megabytes)
{
    uint16_t setting = DEFAULT_BUFFER_MB;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        BYTE data[4] = {0, 0, 0, 0};
        DWORD length = sizeof(data);
        DWORD type = REG_NONE;
        LONG status = RegQueryValueExA(key, BUFFER_SIZE_VALUE, NULL, &type, data, &length);
        // Only the low 16 bits of the stored number count; a value shorter than 4 bytes is as
        // malformed as a longer one.
        if (status == ERROR_SUCCESS && type == REG_DWORD && length == sizeof(data)) {
            uint16_t low = (uint16_t)(data[0] | (data[1] << 8));
            if (low >= 1 && low <= MAX_BUFFER_MB)
                setting = low;
        }
        RegCloseKey(key);
    }
    *megabytes = setting;
}

uint8_t SaveBufferSetting(uint16_t megabytes)
{
    if (megabytes == 0 || megabytes > MAX_BUFFER_MB)
        return 0;
    HKEY key;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, NULL, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, NULL, &key,
                        NULL) != ERROR_SUCCESS)
        return 0;
    // Little-endian 32 bits with the upper half zero.
    const BYTE data[4] = {(BYTE)(megabytes & 0xFF), (BYTE)(megabytes >> 8), 0, 0};
    uint8_t stored = RegSetValueExA(key, BUFFER_SIZE_VALUE, 0, REG_DWORD, data, sizeof(data)) == ERROR_SUCCESS ? 1 : 0;
    RegCloseKey(key);
    return stored;
}

uint8_t RemoveSettings(void)
{
    uint8_t result = 1;
    HKEY company;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, COMPANY_KEY, 0, KEY_ALL_ACCESS, &company) != ERROR_SUCCESS)
        return 0;
    if (RegDeleteKeyA(company, "Parcella") != ERROR_SUCCESS)
        result = 0;
    // Another product of the maker (or the product key, if it could not go) keeps the company key.
    char name[1024];
    DWORD nameLength = sizeof(name);
    LONG firstSubkey = RegEnumKeyExA(company, 0, name, &nameLength, NULL, NULL, NULL, NULL);
    RegCloseKey(company);

    if (firstSubkey == ERROR_SUCCESS)
        return result;
    if (firstSubkey != ERROR_NO_MORE_ITEMS)
        return 0;
    HKEY software;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software", 0, KEY_ALL_ACCESS, &software) != ERROR_SUCCESS)
        return 0;
    if (RegDeleteKeyA(software, "KORVENHALL Software") != ERROR_SUCCESS)
        result = 0;
    RegCloseKey(software);
    return result;
}
