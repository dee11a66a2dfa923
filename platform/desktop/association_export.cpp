// One export: under a lock that keeps other processes' exports of the same data folder out, read
// the change count, then the keys, make the files match them, run the database tools, and note the
// count as exported. A change that lands meanwhile raises the count past the note, so the export
// that its writer runs next is not skipped.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "layer/files/folder_paths.h"
#include "layer/registry/registry_store.h"
#include "desktop_files.h"
#include "layer/desktop/desktop_export.h"

namespace {

const int LOCK_ATTEMPTS = 500;
const auto LOCK_PAUSE = std::chrono::milliseconds(20);

std::mutex exportLock;

struct ExportFileLock {
    int fd = -1;
    ~ExportFileLock()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Waits up to ten seconds for another process's export of the same data folder.
bool LockExports(const std::string& dataHome, ExportFileLock* lock)
{
    std::string folder = dataHome + "/parcella";
    if (MakeFolders(folder) != 1)
        return false;
    lock->fd = open((folder + "/desktop-export.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock->fd < 0)
        return false;
    for (int attempt = 0; attempt < LOCK_ATTEMPTS; ++attempt) {
        if (flock(lock->fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        std::this_thread::sleep_for(LOCK_PAUSE);
    }
    return false;
}

// True when the store holds changes that no export has seen; never creates a store.
bool Behind(int64_t* changes)
{
    struct stat info;
    int64_t exported = 0;
    if (stat(StorePath().c_str(), &info) != 0 || ReadClassesChanges(changes, &exported) != ERROR_SUCCESS)
        return false;
    return *changes > exported;
}

// The export has files there or has just removed some.
bool Touched(const FolderChanges& changes)
{
    return changes.changed || changes.holdsFiles;
}

const FolderChanges& ChangesOf(const std::vector<FolderChanges>& changes, const char* path)
{
    size_t i = 0;
    while (i + 1 < EXPORT_FOLDER_COUNT && std::string(EXPORT_FOLDERS[i].path) != path)
        ++i;
    return changes[i];
}

// The databases that index the folders are rebuilt whenever the export touched them, so an export
// that was cut short before its tools ran is made good by the next one. A tool that fails is
// reported; the files stay right all the same.
void UpdateDatabases(const std::vector<FolderChanges>& changes, const std::string& dataHome)
{
    if (Touched(ChangesOf(changes, "applications")))
        RunDatabaseTool("update-desktop-database", dataHome + "/applications");
    if (Touched(ChangesOf(changes, "mime/packages")))
        RunDatabaseTool("update-mime-database", dataHome + "/mime");
    // The icon theme's caches compare their time with the theme folder's.
    for (size_t i = 0; i < EXPORT_FOLDER_COUNT; ++i)
        if (changes[i].changed && std::string(EXPORT_FOLDERS[i].path).compare(0, 14, "icons/hicolor/") == 0)
            utimensat(AT_FDCWD, (dataHome + "/icons/hicolor").c_str(), nullptr, 0);
}

}  // namespace

uint8_t LayerExportAssociationsIfChanged(void)
{
    std::lock_guard<std::mutex> held(exportLock);
    int64_t changes = 0;
    if (!Behind(&changes))
        return 1;
    std::string dataHome = DataHomeFolder();
    ExportFileLock lock;
    if (!LockExports(dataHome, &lock)) {
        ReportExportProblem("another export into " + dataHome +
                            " has not finished in ten seconds; the files catch "
                            "up when the next program ends");
        FlushExportReports();
        return 0;
    }
    if (!Behind(&changes))
        return 1;
    std::vector<FolderChanges> folders = SyncExportFiles(ComposeExportFiles(ReadAssociations(), dataHome), dataHome);
    UpdateDatabases(folders, dataHome);
    bool complete = true;
    for (const FolderChanges& folder : folders)
        complete = complete && !folder.failed;
    if (complete)
        MarkClassesExported(changes);
    FlushExportReports();
    return complete ? 1 : 0;
}
