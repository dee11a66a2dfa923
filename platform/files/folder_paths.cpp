// Folders of paths, for the registry's store and the desktop export's files.
#include "layer/files/folder_paths.h"

#include <sys/stat.h>

#include <cerrno>

std::string FolderOf(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

uint8_t MakeFolders(const std::string& folder)
{
    struct stat info;
    if (stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode) ? 1 : 0;
    std::string parent = FolderOf(folder);
    if (parent != folder && MakeFolders(parent) != 1)
        return 0;
    if (mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST)
        return 1;
    return 0;
}
