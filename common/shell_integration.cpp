// The Explorer integration under HKEY_CLASSES_ROOT: the "Datei splitten" verb for every file and
// the start part file type with its icon and its default verb. The programs are expected in the
// current directory.
#include "shell_integration.h"

#include "text_routines.h"
#include "win_api.h"

#define FOLDER_BUFFER_SIZE 512
#define TEXT_BUFFER_SIZE 1024

#define SPLIT_VERB_KEY "*\\shell\\Datei_splitten"
#define ASSEMBLE_VERB "&Teildateien_zusammenfügen"

namespace {

// Key names are the programs' own texts, handed to the system as it reads them (SystemText); so are
// the assemble verb's two texts. The program folder comes from the system in its code page already.
LONG CreateOrOpen(HKEY parent, const char* subKey, HKEY* key)
{
    char name[SYSTEM_TEXT_SIZE];
    return RegCreateKeyExA(parent, SystemText(subKey, name, sizeof(name)), 0, NULL, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, NULL, key, NULL);
}

LONG DeleteKey(HKEY parent, const char* subKey)
{
    char name[SYSTEM_TEXT_SIZE];
    return RegDeleteKeyA(parent, SystemText(subKey, name, sizeof(name)));
}

// Texts are stored with their terminating zero.
LONG WriteText(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, StringLength(text) + 1);
}

LONG WriteNumber(HKEY key, const char* name, DWORD number)
{
    return RegSetValueExA(key, name, 0, REG_DWORD, (const BYTE*)&number, sizeof(number));
}

// One entry that is the default value of its own key: 1 when the key was opened and the text written.
uint8_t WriteDefaultOf(HKEY parent, const char* subKey, const char* text)
{
    uint8_t written = 0;
    HKEY key;
    if (CreateOrOpen(parent, subKey, &key) == ERROR_SUCCESS) {
        if (WriteText(key, NULL, text) == ERROR_SUCCESS)
            written = 1;
        RegCloseKey(key);
    }
    return written;
}

// The current directory with a trailing separator; 0 when it does not fit the buffer with it.
uint8_t GetProgramFolder(char* folder)
{
    DWORD length = GetCurrentDirectoryA(FOLDER_BUFFER_SIZE, folder);
    if (length == 0 || length >= FOLDER_BUFFER_SIZE)
        return 0;
    uint32_t end = StringLength(folder);
    if (folder[end - 1] != PATH_SEPARATOR) {
        if (end + 1 >= FOLDER_BUFFER_SIZE)
            return 0;
        const char separator[2] = {PATH_SEPARATOR, '\0'};
        lstrcatA(folder, separator);
    }
    return 1;
}

// A program in the folder started with the selected file: "FOLDER\Program.exe" "%1".
void ComposeCommand(char* text, const char* folder, const char* program)
{
    lstrcpyA(text, "\"");
    lstrcatA(text, folder);
    lstrcatA(text, program);
    lstrcatA(text, "\" \"%1\"");
}

// Deletes `subKey` of the key at `path`, creating that key first if it is missing.
uint8_t DeleteSubkeyOf(HKEY parent, const char* path, const char* subKey)
{
    uint8_t deleted = 0;
    HKEY key;
    if (CreateOrOpen(parent, path, &key) == ERROR_SUCCESS) {
        if (DeleteKey(key, subKey) == ERROR_SUCCESS)
            deleted = 1;
        RegCloseKey(key);
    }
    return deleted;
}

}  // namespace

uint8_t RegisterShell(void)
{
    uint8_t success = 0;
    char folder[FOLDER_BUFFER_SIZE];
    char text[TEXT_BUFFER_SIZE];
    if (GetProgramFolder(folder) != 1)
        return 0;

    success = WriteDefaultOf(HKEY_CLASSES_ROOT, SPLIT_VERB_KEY, "Datei splitten");
    if (success != 1)
        return 0;
    ComposeCommand(text, folder, "Cleaver" EXECUTABLE_SUFFIX);
    success = WriteDefaultOf(HKEY_CLASSES_ROOT, SPLIT_VERB_KEY "\\command", text);
    if (success != 1)
        return 0;
    success = WriteDefaultOf(HKEY_CLASSES_ROOT, START_PART_EXTENSION, START_PART_PROGID);
    if (success != 1)
        return 0;

    success = 0;
    HKEY fileType;
    if (CreateOrOpen(HKEY_CLASSES_ROOT, START_PART_PROGID, &fileType) != ERROR_SUCCESS)
        return 0;
    if (WriteText(fileType, NULL, "Parcella Startteildatei") != ERROR_SUCCESS ||
        WriteNumber(fileType, "BrowserFlags", 8) != ERROR_SUCCESS ||
        WriteNumber(fileType, "EditFlags", 0) != ERROR_SUCCESS) {
        RegCloseKey(fileType);
        return 0;
    }

    // Index 1 is the configuration program's second icon group, the start part's icon.
    lstrcpyA(text, folder);
    lstrcatA(text, "Steward" EXECUTABLE_SUFFIX ",1");
    success = WriteDefaultOf(fileType, "DefaultIcon", text);
    if (success == 1)
        success = WriteDefaultOf(fileType, "shell", SystemText(ASSEMBLE_VERB, text, sizeof(text)));
    if (success == 1)
        success = WriteDefaultOf(fileType, "shell\\" ASSEMBLE_VERB,
                                 SystemText("&Teildateien zusammenfügen", text, sizeof(text)));
    if (success == 1) {
        ComposeCommand(text, folder, "Mender" EXECUTABLE_SUFFIX);
        success = WriteDefaultOf(fileType, "shell\\" ASSEMBLE_VERB "\\command", text);
    }
    RegCloseKey(fileType);
    return success;
}

uint8_t UnregisterShell(void)
{
    // Leaf first: a key with subkeys cannot be deleted. The file type's chain stops at its first
    // failure; the deletions after it always run and can only clear the flag.
    uint8_t success = 0;
    HKEY fileType;
    if (CreateOrOpen(HKEY_CLASSES_ROOT, START_PART_PROGID, &fileType) == ERROR_SUCCESS) {
        if (DeleteKey(fileType, "DefaultIcon") == ERROR_SUCCESS)
            success = 1;
        if (success == 1)
            success = DeleteSubkeyOf(fileType, "shell\\" ASSEMBLE_VERB, "command");
        if (success == 1)
            success = DeleteSubkeyOf(fileType, "shell", ASSEMBLE_VERB);
        if (success == 1)
            success = DeleteKey(fileType, "shell") == ERROR_SUCCESS ? 1 : 0;
        RegCloseKey(fileType);
    }
    if (DeleteKey(HKEY_CLASSES_ROOT, START_PART_EXTENSION) != ERROR_SUCCESS)
        success = 0;
    if (DeleteKey(HKEY_CLASSES_ROOT, START_PART_PROGID) != ERROR_SUCCESS)
        success = 0;
    if (DeleteSubkeyOf(HKEY_CLASSES_ROOT, SPLIT_VERB_KEY, "command") != 1)
        success = 0;
    if (DeleteSubkeyOf(HKEY_CLASSES_ROOT, "*\\shell", "Datei_splitten") != 1)
        success = 0;
    return success;
}
