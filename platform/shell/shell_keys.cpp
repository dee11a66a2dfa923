// Reading the integration keys under HKEY_CLASSES_ROOT through the registry functions.
#include "layer/shell/shell_keys.h"

#include "layer/registry/registry_store.h"

// Reads verbs, texts and file types from registry keys, opening and closing a key within each read
// so that no handle outlives its function. ReadClassText and ClassSubkeyNames do the reading;
// VerbsOf joins them, turning each subkey of a shell key into a ShellVerb through MakeVerb.
// FileTypeVerbs then marks one default, while AllFilesVerbs leaves every verb unmarked. A key that
// can't be opened yields false or an empty list, not an error code.
const char* const ALL_FILES_SHELL = "*\\shell";

bool ClassKeyExists(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool ReadClassText(const std::string& path, std::string* text)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE;
    DWORD length = (DWORD)data.size();
    LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &length);
    // On ERROR_MORE_DATA length holds the size needed, so a 300-byte value is read by a second
    // query. If the value grows in between, that query fails and so does the read.
    if (status == ERROR_MORE_DATA) {
        data.resize(length);
        status = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &length);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    text->assign((const char*)data.data(), length);
    // The stored length usually counts the closing zero: "open" arrives as 5 bytes and is cut to
    // 4.
    size_t end = text->find('\0');
    if (end != std::string::npos)
        text->resize(end);
    return true;
}

std::vector<std::string> ClassSubkeyNames(const std::string& path)
{
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[MAX_KEY_NAME + 1];
        // RegEnumKeyExA overwrites length with the name's length, so it must be reset to the full
        // buffer size on each pass.
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
}

bool ExtensionFileType(const std::string& extension, std::string* fileType)
{
    // On false, *fileType may already have been changed.
    if (extension.empty() || !ReadClassText(extension, fileType) || fileType->empty())
        return false;
    return ClassKeyExists(*fileType);
}

bool SameKeyName(const std::string& a, const std::string& b)
{
    return FoldName(a.c_str()) == FoldName(b.c_str());
}

namespace {

ShellVerb MakeVerb(const std::string& shellPath, const std::string& keyName)
{
    ShellVerb verb;
    verb.keyName = keyName;
    verb.keyPath = shellPath + "\\" + keyName;
    if (!ReadClassText(verb.keyPath, &verb.menuText) || verb.menuText.empty())
        verb.menuText = keyName;
    verb.isDefault = false;
    return verb;
}

std::vector<ShellVerb> VerbsOf(const std::string& shellPath)
{
    std::vector<ShellVerb> verbs;
    for (const std::string& name : ClassSubkeyNames(shellPath))
        verbs.push_back(MakeVerb(shellPath, name));
    return verbs;
}

}  // namespace

std::vector<ShellVerb> FileTypeVerbs(const std::string& fileType)
{
    std::string shellPath = fileType + "\\shell";
    std::vector<ShellVerb> verbs = VerbsOf(shellPath);
    if (verbs.empty())
        return verbs;
    std::string named;
    // A failed read leaves named empty, and the loop below skips it.
    ReadClassText(shellPath, &named);
    // The outer loop runs over candidates, so a named "edit" wins even when "open" comes earlier
    // among the verbs.
    for (const std::string& candidate : {named, std::string("open")}) {
        for (ShellVerb& verb : verbs) {
            if (!candidate.empty() && SameKeyName(verb.keyName, candidate)) {
                verb.isDefault = true;
                return verbs;
            }
        }
    }
    verbs.front().isDefault = true;
    return verbs;
}

std::vector<ShellVerb> AllFilesVerbs(void)
{
    return VerbsOf(ALL_FILES_SHELL);
}
