// Where the registry store lives and whether the user may write it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "layer/registry/registry_store.h"
#include "layer/files/folder_paths.h"

namespace {

std::string HomeFolder(void)
{
    const char* home = getenv("HOME");
    if (home != nullptr && home[0] != '\0')
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        return found->pw_dir;
    return "/";
}

// Writable by permission bits and by the kernel's judgement; root passes access() even for a
// file without any write bit, so the bits are checked as well.
uint8_t MayWrite(const std::string& path, const struct stat* info)
{
    if ((info->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return 0;
    return access(path.c_str(), W_OK) == 0 ? 1 : 0;
}

uint8_t MarkedReadOnly(void)
{
    const char* flag = getenv("PARCELLA_REGISTRY_READONLY");
    return (flag != nullptr && flag[0] != '\0' && strcmp(flag, "0") != 0) ? 1 : 0;
}

}  // namespace

std::string DataHomeFolder(void)
{
    const char* dataHome = getenv("XDG_DATA_HOME");
    return (dataHome != nullptr && dataHome[0] == '/') ? std::string(dataHome) : HomeFolder() + "/.local/share";
}

std::string StorePath(void)
{
    const char* explicitPath = getenv("PARCELLA_REGISTRY");
    if (explicitPath != nullptr && explicitPath[0] != '\0')
        return explicitPath;
    return DataHomeFolder() + "/parcella/registry.db";
}

StoreState ExamineStore(const std::string& path)
{
    std::string folder = FolderOf(path);
    struct stat fileInfo;
    if (stat(path.c_str(), &fileInfo) == 0) {
        if (!S_ISREG(fileInfo.st_mode))
            return STORE_UNUSABLE;
        if (MarkedReadOnly() == 1 || MayWrite(path, &fileInfo) != 1)
            return STORE_READ_ONLY;
        // The journal is created beside the store, so its folder must be writable too.
        struct stat folderInfo;
        if (stat(folder.c_str(), &folderInfo) != 0 || MayWrite(folder, &folderInfo) != 1)
            return STORE_READ_ONLY;
        return STORE_WRITABLE;
    }
    if (errno != ENOENT || MarkedReadOnly() == 1)
        return STORE_UNUSABLE;
    if (MakeFolders(folder) != 1)
        return STORE_UNUSABLE;
    struct stat folderInfo;
    if (stat(folder.c_str(), &folderInfo) != 0 || MayWrite(folder, &folderInfo) != 1)
        return STORE_UNUSABLE;
    return STORE_WRITABLE;
}
