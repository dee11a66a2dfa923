// The start that Cleaver and Mender share.
#include "program_start.h"

#include "message_boxes.h"
#include "settings_store.h"
#include "text_routines.h"

uint8_t StartFileProgram(char* commandLine, DWORD controlClasses, const char* controlsError, uint32_t* settingBytes)
{
    if (commandLine[0] == '\0')
        return 0;

    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(INITCOMMONCONTROLSEX);
    controls.dwICC = controlClasses;
    if (InitCommonControlsEx(&controls) != 1) {
        ShowError(controlsError);
        return 0;
    }

    // Every run stores the setting it read: a store that cannot be written stops the program here.
    uint16_t megabytes = 0;
    LoadBufferSetting(&megabytes);
    if (SaveBufferSetting(megabytes) != 1) {
        ShowError("Fehler beim Laden der Konfiguration aufgetreten.");
        return 0;
    }
    *settingBytes = (uint32_t)megabytes << 20;

    StripQuotes(commandLine);
    return 1;
}
