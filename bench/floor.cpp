// The benchmark's floor: Cleaver's split and Mender's join as bare system calls, in the order and with
// the flags, locks, sizes, buffer placement and huge-page requests that the programs' own calls come
// down to on Linux, and nothing else: no layer, no dialogs, no progress reports, no settings store.
// What a program takes beyond this is what the layer, its dialogs and its reports cost.
//
//   parcella-floor split SOURCE PART_SIZE SETTING_MB   writes SOURCE.pz00000 ...
//   parcella-floor join START_PART SETTING_MB          joins the series into START_PART less ".pz00000"
//
// bench/compare_calls.py holds the two traces side by side; a change to the programs' calls shows there
// and belongs here too. Exit code 0 when the job is done, 1 with a message otherwise.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "file_transfer.h"
#include "part_file.h"

namespace {

// The layer reads ahead for a file opened read-only without sharing: a read below this size that finds
// nothing ahead first fills the read-ahead with one read, and every read takes what lies ahead first.
// So a header costs one read, and the first data chunk of a part comes partly from it.
const uint32_t READ_AHEAD_SIZE = 256;

struct OpenFile {
    int fd;
    uint8_t readsAhead;  // read-only and unshared
    uint32_t start;
    uint32_t end;
    uint8_t ahead[READ_AHEAD_SIZE];
};

[[noreturn]] void Fail(const char* what, const std::string& path)
{
    std::fprintf(stderr, "parcella-floor: %s %s: %s\n", what, path.c_str(), std::strerror(errno));
    std::exit(1);
}

// Sleep(0).
void Yield()
{
    sched_yield();
}

// What CreateFileA does after its open, which never waits (O_NONBLOCK): a look at a file that existed
// (regular files only), transfers that wait again, the exclusive lock, and an existing file that is to
// be replaced emptied only then.
void FinishOpen(OpenFile* file, const std::string& path, uint8_t created, uint8_t empties)
{
    if (created == 0) {
        struct stat status;
        if (fstat(file->fd, &status) != 0 || !S_ISREG(status.st_mode))
            Fail("cannot open", path);
    }
    int flags = fcntl(file->fd, F_GETFL);
    if (flags < 0 || fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        Fail("cannot open", path);
    if (flock(file->fd, LOCK_EX | LOCK_NB) != 0)
        Fail("cannot lock", path);
    if (empties == 1 && created == 0 && ftruncate(file->fd, 0) != 0)
        Fail("cannot empty", path);
}

// CreateFileA(path, GENERIC_READ, 0, NULL, OPEN_EXISTING, flags, NULL), with the read-ahead hint for
// FILE_FLAG_SEQUENTIAL_SCAN.
void OpenForReading(const std::string& path, uint8_t sequential, OpenFile* file)
{
    file->fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file->fd < 0)
        Fail("cannot open", path);
    FinishOpen(file, path, 0, 0);
    if (sequential == 1)
        posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    file->readsAhead = 1;
    file->start = 0;
    file->end = 0;
}

// A file that a handle with DELETE creates is made without a name in its folder, locked; a file of
// that name that it replaces is held, not emptied, until the new one is marked for deletion.
struct MadeFile {
    OpenFile file;
    std::string name;
    int replaced;
    struct stat replacedStatus;
};

void OpenWithoutName(MadeFile* made, int access)
{
    std::string folder = made->name.substr(0, made->name.rfind('/') == std::string::npos ? 0 : made->name.rfind('/'));
    made->file.fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | access | O_CLOEXEC, 0666);
    if (made->file.fd < 0 || flock(made->file.fd, LOCK_EX | LOCK_NB) != 0)
        Fail("cannot create", made->name);
    if (made->replaced >= 0) {
        int ignored = fchown(made->file.fd, made->replacedStatus.st_uid, made->replacedStatus.st_gid);
        (void)ignored;
        fchmod(made->file.fd, made->replacedStatus.st_mode & 07777);
    }
    made->file.readsAhead = 0;
}

// CreateFileA(path, GENERIC_WRITE | DELETE, 0, NULL, CREATE_ALWAYS, flags, NULL): the name looked at;
// a file there is held. Write-only: no read-ahead hint.
void CreateForWriting(const std::string& path, MadeFile* made)
{
    made->name = path;
    made->replaced = -1;
    if (lstat(path.c_str(), &made->replacedStatus) == 0) {
        made->replaced = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (made->replaced < 0 || fstat(made->replaced, &made->replacedStatus) != 0 ||
            flock(made->replaced, LOCK_EX | LOCK_NB) != 0)
            Fail("cannot replace", path);
    }
    OpenWithoutName(made, O_WRONLY);
}

// SetFileInformationByHandle(FileDispositionInfo, TRUE): what the new file replaces loses its name.
void MarkUnfinished(MadeFile* made)
{
    if (made->replaced < 0)
        return;
    struct stat open;
    struct stat named;
    if (fstat(made->replaced, &open) == 0 && lstat(made->name.c_str(), &named) == 0 &&
        open.st_dev == named.st_dev && open.st_ino == named.st_ino)
        unlink(made->name.c_str());
    close(made->replaced);
    made->replaced = -1;
}

// SetFileInformationByHandle(FileDispositionInfo, FALSE): the file takes its name.
void MarkFinished(MadeFile* made)
{
    if (linkat(made->file.fd, "", AT_FDCWD, made->name.c_str(), AT_EMPTY_PATH) != 0) {
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", made->file.fd);
        if (linkat(AT_FDCWD, self, AT_FDCWD, made->name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            Fail("cannot name", made->name);
    }
}

// CreateFileA(path, GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, NULL, CREATE_NEW, 0, NULL);
// 0 when the name is taken.
uint8_t CreateNewFile(const std::string& path, MadeFile* made)
{
    struct stat status;
    if (lstat(path.c_str(), &status) == 0)
        return 0;
    made->name = path;
    made->replaced = -1;
    OpenWithoutName(made, O_RDWR);
    return 1;
}

// The layer's test that nobody holds a file open: its own exclusive lock, taken without following a
// link and without waiting; -1 when there is no regular file to lock.
int LockUnheldFile(const std::string& path)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat status;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        Fail("held by another opener:", path);
    return fd;
}

// MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING): both names looked at, both files locked, rename.
void MoveReplacing(const std::string& from, const std::string& to)
{
    struct stat status;
    if (lstat(from.c_str(), &status) != 0)
        Fail("cannot move", from);
    uint8_t replaces = lstat(to.c_str(), &status) == 0 ? 1 : 0;
    int fromLock = LockUnheldFile(from);
    int toLock = replaces == 1 && S_ISREG(status.st_mode) ? LockUnheldFile(to) : -1;
    if (rename(from.c_str(), to.c_str()) != 0)
        Fail("cannot move onto", to);
    if (fromLock >= 0)
        close(fromLock);
    if (toLock >= 0)
        close(toLock);
}

void CloseFile(OpenFile* file)
{
    close(file->fd);
}

// GetFileSize.
uint64_t FileSize(OpenFile* file, const std::string& path)
{
    struct stat status;
    if (fstat(file->fd, &status) != 0)
        Fail("cannot measure", path);
    return static_cast<uint64_t>(status.st_size);
}

// The layer asks for huge pages behind the whole 2 MiB extents of every read's buffer of 4 MiB or more.
void AskForHugePages(uint8_t* buffer, uint32_t size)
{
    const uintptr_t hugePage = uintptr_t(2) << 20;
    if (size < 2 * hugePage)
        return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(buffer) + hugePage - 1) & ~(hugePage - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + size) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

// ReadFile of count bytes: what lies ahead first, then the descriptor until count bytes or the end.
uint8_t ReadExactly(OpenFile* file, uint8_t* target, uint32_t count)
{
    AskForHugePages(target, count);
    uint32_t done = 0;
    if (file->readsAhead == 1) {
        if (file->start == file->end && count > 0 && count < READ_AHEAD_SIZE) {
            ssize_t got = read(file->fd, file->ahead, READ_AHEAD_SIZE);
            file->start = 0;
            file->end = got > 0 ? static_cast<uint32_t>(got) : 0;
        }
        done = file->end - file->start;
        if (done > count)
            done = count;
        std::memcpy(target, file->ahead + file->start, done);
        file->start += done;
    }
    while (done < count) {
        ssize_t got = read(file->fd, target + done, count - done);
        if (got <= 0)
            return 0;
        done += static_cast<uint32_t>(got);
    }
    return 1;
}

// WriteFile of count bytes.
uint8_t WriteExactly(OpenFile* file, const uint8_t* source, uint32_t count)
{
    uint32_t done = 0;
    while (done < count) {
        ssize_t put = write(file->fd, source + done, count - done);
        if (put <= 0)
            return 0;
        done += static_cast<uint32_t>(put);
    }
    return 1;
}

// CopyBlocks: one read, a yield and one write per chunk.
uint8_t CopyData(OpenFile* destination, OpenFile* source, uint64_t count, uint8_t* buffer, uint32_t bufferSize)
{
    while (count > 0) {
        uint32_t chunk = count > bufferSize ? bufferSize : static_cast<uint32_t>(count);
        count -= chunk;
        if (ReadExactly(source, buffer, chunk) != 1)
            return 0;
        Yield();
        if (WriteExactly(destination, buffer, chunk) != 1)
            return 0;
    }
    return 1;
}

uint64_t LittleEndian(const uint8_t* bytes, uint32_t width)
{
    uint64_t value = 0;
    for (uint32_t i = width; i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

// The header check: the size query, then the four fields read one by one, with the same tests.
uint8_t ReadHeader(OpenFile* file, const std::string& path, uint8_t isStartPart, PartHeader* header)
{
    uint64_t size = FileSize(file, path);
    if (size <= PART_HEADER_SIZE || size > MAX_PART_SIZE)
        return 0;
    uint8_t bytes[8];
    if (ReadExactly(file, bytes, 1) != 1)
        return 0;
    header->marker = bytes[0];
    if (header->marker != (isStartPart == 1 ? START_MARKER : NEXT_MARKER))
        return 0;
    if (ReadExactly(file, bytes, 4) != 1)
        return 0;
    header->fileSize = static_cast<uint32_t>(LittleEndian(bytes, 4));
    if (ReadExactly(file, bytes, 4) != 1)
        return 0;
    header->index = static_cast<uint32_t>(LittleEndian(bytes, 4));
    if (ReadExactly(file, bytes, 8) != 1)
        return 0;
    header->sourceSize = LittleEndian(bytes, 8);
    if (header->fileSize != size || header->index >= MAX_PARTS || (isStartPart == 1 && header->index != 0) ||
        header->sourceSize <= size)
        return 0;
    return 1;
}

std::string PartName(const std::string& sourcePath, uint32_t index)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".pz%05u", index);
    return sourcePath + suffix;
}

uint32_t CountParts(uint64_t sourceSize, uint32_t partSize)
{
    uint64_t dataSize = partSize - PART_HEADER_SIZE;
    return static_cast<uint32_t>((sourceSize + dataSize - 1) / dataSize);
}

void PutLittleEndian(uint8_t* bytes, uint64_t value, uint32_t width)
{
    for (uint32_t i = 0; i < width; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

int Split(const std::string& sourcePath, uint32_t partSize, uint32_t settingBytes)
{
    OpenFile source;
    OpenForReading(sourcePath, 1, &source);
    uint64_t sourceSize = FileSize(&source, sourcePath);
    if (partSize < MIN_PART_SIZE || sourceSize <= partSize || CountParts(sourceSize, partSize) > MAX_PARTS) {
        std::fprintf(stderr, "parcella-floor: %s cannot be split into parts of %u bytes\n", sourcePath.c_str(),
                     partSize);
        return 1;
    }
    uint32_t count = CountParts(sourceSize, partSize);
    uint32_t bufferSize = ExchangeBufferSize(settingBytes, partSize);
    uint8_t* buffer = AllocateExchangeBuffer(&bufferSize);
    if (buffer == nullptr)
        Fail("no memory for", sourcePath);

    uint64_t remaining = sourceSize;
    for (uint32_t index = 0; index < count; ++index) {
        Yield();
        std::string name = PartName(sourcePath, index);
        MadeFile made;
        CreateForWriting(name, &made);
        MarkUnfinished(&made);
        OpenFile& part = made.file;
        uint32_t dataSize = partSize - PART_HEADER_SIZE;
        if (remaining < dataSize)
            dataSize = static_cast<uint32_t>(remaining);
        remaining -= dataSize;
        uint8_t fields[8];
        fields[0] = static_cast<uint8_t>(index == 0 ? START_MARKER : NEXT_MARKER);
        if (WriteExactly(&part, fields, 1) != 1)
            Fail("cannot write", name);
        PutLittleEndian(fields, dataSize + PART_HEADER_SIZE, 4);
        if (WriteExactly(&part, fields, 4) != 1)
            Fail("cannot write", name);
        PutLittleEndian(fields, index, 4);
        if (WriteExactly(&part, fields, 4) != 1)
            Fail("cannot write", name);
        PutLittleEndian(fields, sourceSize, 8);
        if (WriteExactly(&part, fields, 8) != 1)
            Fail("cannot write", name);
        Yield();
        if (CopyData(&part, &source, dataSize, buffer, bufferSize) != 1)
            Fail("cannot copy into", name);
        Yield();
        MarkFinished(&made);
        CloseFile(&part);
    }

    FreeExchangeBuffer(buffer);
    CloseFile(&source);
    return 0;
}

// Before the check, Mender makes sure that the join may take the target's name: GetFileAttributesA,
// and for a file there an open for writing, shared, closed at once.
void CheckTarget(const std::string& targetPath)
{
    struct stat status;
    if (stat(targetPath.c_str(), &status) != 0)
        return;
    OpenFile target;
    target.fd = open(targetPath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (target.fd < 0)
        Fail("cannot replace", targetPath);
    if (fstat(target.fd, &status) != 0 || !S_ISREG(status.st_mode))
        Fail("cannot replace", targetPath);
    int flags = fcntl(target.fd, F_GETFL);
    if (flags < 0 || fcntl(target.fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || flock(target.fd, LOCK_SH | LOCK_NB) != 0)
        Fail("cannot replace", targetPath);
    CloseFile(&target);
}

// Mender joins into a file of its own beside the target, the first free one of the names target.join0
// to target.join9, marked for deletion, once every further part has passed the check; when the join
// is complete, the file takes the replaced target's permission bits, group and owner, its name again,
// and is closed and moved onto the target's name.
void CreateJoinFile(const std::string& targetPath, MadeFile* joinFile)
{
    for (char digit = '0'; digit <= '9'; ++digit) {
        if (CreateNewFile(targetPath + ".join" + digit, joinFile) == 1) {
            MarkUnfinished(joinFile);
            return;
        }
    }
    Fail("no free join file beside", targetPath);
}

void CompleteJoin(MadeFile* made, const std::string& targetPath)
{
    OpenFile* joinFile = &made->file;
    struct stat target;
    if (stat(targetPath.c_str(), &target) == 0 && !S_ISDIR(target.st_mode)) {
        // GetFileSecurityA twice (the size, then the descriptor), then its three parts.
        if (stat(targetPath.c_str(), &target) != 0 || stat(targetPath.c_str(), &target) != 0 ||
            fchmod(joinFile->fd, target.st_mode & 0777) != 0)
            Fail("cannot take the security of", targetPath);
        int ignored = fchown(joinFile->fd, static_cast<uid_t>(-1), target.st_gid);
        ignored = fchown(joinFile->fd, target.st_uid, static_cast<gid_t>(-1));
        (void)ignored;
    }
    MarkFinished(made);
    CloseFile(joinFile);
    MoveReplacing(made->name, targetPath);
}

// The size of the part whose data begins where remaining bytes of the source are still to come.
uint32_t ExpectedPartSize(uint32_t partSize, uint64_t remaining)
{
    uint32_t dataSize = partSize - PART_HEADER_SIZE;
    return remaining < dataSize ? static_cast<uint32_t>(remaining) + PART_HEADER_SIZE : partSize;
}

// Opens part index of the series and holds it to the start part, as both of Mender's passes do.
void OpenSeriesPart(const std::string& seriesPath, uint32_t index, uint32_t expectedSize, const PartHeader* start,
                    OpenFile* part)
{
    std::string name = PartName(seriesPath, index);
    OpenForReading(name, 0, part);
    PartHeader header;
    if (ReadHeader(part, name, index == 0 ? 1 : 0, &header) != 1 || header.fileSize != expectedSize ||
        header.index != index || header.sourceSize != start->sourceSize) {
        std::fprintf(stderr, "parcella-floor: %s does not belong to the series\n", name.c_str());
        std::exit(1);
    }
}

int Join(const std::string& startPartPath, uint32_t settingBytes)
{
    OpenFile startPart;
    OpenForReading(startPartPath, 0, &startPart);
    PartHeader start;
    if (ReadHeader(&startPart, startPartPath, 1, &start) != 1) {
        std::fprintf(stderr, "parcella-floor: %s is no start part\n", startPartPath.c_str());
        return 1;
    }
    CloseFile(&startPart);
    uint32_t partSize = start.fileSize;
    uint32_t count = CountParts(start.sourceSize, partSize);
    uint32_t bufferSize = ExchangeBufferSize(settingBytes, partSize);
    uint8_t* buffer = AllocateExchangeBuffer(&bufferSize);
    if (buffer == nullptr)
        Fail("no memory for", startPartPath);
    std::string seriesPath = startPartPath.substr(0, startPartPath.size() - PART_SUFFIX_LENGTH);
    CheckTarget(seriesPath);

    // The checking pass: every further part, nothing written.
    uint64_t remaining = start.sourceSize - (partSize - PART_HEADER_SIZE);
    for (uint32_t index = 1; index < count; ++index) {
        uint32_t expectedSize = ExpectedPartSize(partSize, remaining);
        OpenFile part;
        OpenSeriesPart(seriesPath, index, expectedSize, &start, &part);
        CloseFile(&part);
        remaining -= expectedSize - PART_HEADER_SIZE;
        Yield();
    }

    MadeFile made;
    CreateJoinFile(seriesPath, &made);
    OpenFile& joinFile = made.file;

    // The joining pass: every part once more, its data to the end of the join file.
    remaining = start.sourceSize;
    for (uint32_t index = 0; index < count; ++index) {
        uint32_t dataSize = ExpectedPartSize(partSize, remaining) - PART_HEADER_SIZE;
        OpenFile part;
        OpenSeriesPart(seriesPath, index, dataSize + PART_HEADER_SIZE, &start, &part);
        if (CopyData(&joinFile, &part, dataSize, buffer, bufferSize) != 1)
            Fail("cannot copy from", PartName(seriesPath, index));
        CloseFile(&part);
        remaining -= dataSize;
        Yield();
    }

    CompleteJoin(&made, seriesPath);
    FreeExchangeBuffer(buffer);
    return 0;
}

uint32_t SettingBytes(const char* megabytes)
{
    return static_cast<uint32_t>(std::strtoul(megabytes, nullptr, 10)) << 20;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "split") == 0)
        return Split(argv[2], static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)), SettingBytes(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "join") == 0)
        return Join(argv[2], SettingBytes(argv[3]));
    std::fprintf(stderr, "usage: parcella-floor split SOURCE PART_SIZE SETTING_MB\n"
                         "       parcella-floor join START_PART SETTING_MB\n");
    return 2;
}
