// What Explorer reads from the integration keys under HKEY_CLASSES_ROOT: a file's type, the verbs of
// a type and of every file, a verb's command, a type's icon. Read through the registry functions, as
// any program reads them. Internal to the layer: parcella-explorer and the desktop export use it.
#pragma once

#include <string>
#include <vector>

// The key whose verbs apply to every file.
extern const char* const ALL_FILES_SHELL;

struct ShellVerb {
    std::string keyName;   // Windows-1252, as stored
    std::string menuText;  // Windows-1252; the key name when the key has no text
    std::string keyPath;   // below HKEY_CLASSES_ROOT
    bool isDefault;
};

bool ClassKeyExists(const std::string& path);
// The key's unnamed value, when it is a text.
bool ReadClassText(const std::string& path, std::string* text);
std::vector<std::string> ClassSubkeyNames(const std::string& path);

// The file type that the extension's key names (".pz00000", dot included), when that type's key
// exists.
bool ExtensionFileType(const std::string& extension, std::string* fileType);
// The file type's verbs, the default one marked: the one that "shell"'s unnamed value names, else
// "open", else the first.
std::vector<ShellVerb> FileTypeVerbs(const std::string& fileType);
std::vector<ShellVerb> AllFilesVerbs(void);
// Key names compare as the store compares them: without regard to case.
bool SameKeyName(const std::string& a, const std::string& b);

// Splits a command text into the program and its arguments by the Windows rules.
std::vector<std::string> SplitCommandText(const std::string& text);

// "FILE,INDEX" as DefaultIcon holds it: the file may be quoted, a missing index is 0.
void ParseIconLocation(const std::string& text, std::string* file, int* index);
