// The file that a join writes into, and how it takes the target's name.
#include "join_file.h"

#include <cstdlib>

#include "message_boxes.h"
#include "text_routines.h"
#include "unfinished_file.h"

// How many names beside the target are tried: other files may have some of them.
#define JOIN_NAMES 10u

#define TARGET_OPEN_ERROR "Fehler beim Öffnen der Zieldatei aufgetreten."

uint8_t TargetMayBeReplaced(const char* targetPath)
{
    DWORD attributes = GetFileAttributesA(targetPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return (uint8_t)(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0);
    }
    if ((attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return 0;
    // Opened for writing as it is, shared with every other opener, and closed again at once.
    HANDLE target = CreateFileA(targetPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, 0, NULL);
    if (target == INVALID_HANDLE_VALUE)
        return (uint8_t)(GetLastError() == ERROR_FILE_NOT_FOUND ? 1 : 0);
    CloseHandle(target);
    return 1;
}

// Names the join file's names in a debug line: other files have all of them.
static void TellJoinNamesTaken(const char* joinPath)
{
    uint32_t length = StringLength(joinPath);
    char* text = (char*)std::malloc(2 * length + 64);
    if (text == NULL)
        return;
    lstrcpyA(text, "Die Namen ");
    lstrcatA(text, joinPath);
    text[StringLength(text) - 1] = '0';
    lstrcatA(text, " bis ");
    lstrcatA(text, joinPath);
    lstrcatA(text, " sind von anderen Dateien belegt.");
    OutputDebugStringA(text);
    std::free(text);
}

HANDLE CreateJoinFile(const char* targetPath, char* joinPath, uint8_t* marked)
{
    lstrcpyA(joinPath, targetPath);
    lstrcatA(joinPath, ".join0");
    char* digit = joinPath + StringLength(joinPath) - 1;
    *marked = 0;
    for (uint32_t name = 0; name < JOIN_NAMES; name = name + 1) {
        *digit = (char)('0' + name);
        // CREATE_NEW: never an existing file, nor through a link of that name. Readable: the proof of
        // a join reads its data back through it (join_proof.cpp); DELETE for the mark, WRITE_DAC for the target's
        // access list.
        HANDLE file =
            CreateFileA(joinPath, GENERIC_READ | GENERIC_WRITE | DELETE | WRITE_DAC, 0, NULL, CREATE_NEW, 0, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            *marked = MarkUnfinished(file);
            return file;
        }
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    TellJoinNamesTaken(joinPath);
    return INVALID_HANDLE_VALUE;
}

// What the replaced target keeps when the join takes its place, as ReplaceFile keeps it: the access
// list, owner and group where the process may set them, and the attributes that say how it is shown.
// 1 when the join file carries them, or no file has the target's name (a folder there refuses the
// move).
static uint8_t TakeReplacedTargetsSecurity(HANDLE joinFile, const char* targetPath)
{
    DWORD attributes = GetFileAttributesA(targetPath);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return (uint8_t)(error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : 0);
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return 1;
    SECURITY_INFORMATION parts = OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD needed = 0;
    GetFileSecurityA(targetPath, parts, NULL, 0, &needed);
    if (needed == 0)
        return 0;
    void* descriptor = std::malloc(needed);
    uint8_t kept = 0;
    if (descriptor != NULL && GetFileSecurityA(targetPath, parts, descriptor, needed, &needed) != 0 &&
        SetKernelObjectSecurity(joinFile, DACL_SECURITY_INFORMATION, descriptor) != 0) {
        kept = 1;
        SetKernelObjectSecurity(joinFile, GROUP_SECURITY_INFORMATION, descriptor);
        SetKernelObjectSecurity(joinFile, OWNER_SECURITY_INFORMATION, descriptor);
    }
    std::free(descriptor);

    DWORD shown = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    if (kept == 1 && shown != 0) {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = shown | (attributes & FILE_ATTRIBUTE_ARCHIVE);
        SetFileInformationByHandle(joinFile, FileBasicInfo, &basic, sizeof(basic));
    }
    return kept;
}

static void CloseJoinFile(AssembleJob* job)
{
    if (CloseHandle(job->target) == 0)
        ShowWarning("Fehler beim Schließen der Zieldatei aufgetreten.");
    job->target = NULL;
}

// The complete join file takes the target's name. Nothing stands between its unmarking and its move
// that could wait: no box, no transfer.
static uint8_t PlaceJoinFile(AssembleJob* job)
{
    if (TakeReplacedTargetsSecurity(job->target, job->targetPath) != 1 ||
        (job->joinMarked == 1 && MarkFinished(job->target) != 1)) {
        CloseJoinFile(job);
        if (job->joinMarked != 1)
            DeleteFileA(job->joinPath);
        ShowError(TARGET_OPEN_ERROR);
        return 0;
    }
    job->joinMarked = 0;
    uint8_t closed = (uint8_t)(CloseHandle(job->target) != 0 ? 1 : 0);
    job->target = NULL;
    uint8_t moved = (uint8_t)(MoveFileExA(job->joinPath, job->targetPath, MOVEFILE_REPLACE_EXISTING) != 0 ? 1 : 0);
    if (moved != 1)
        DeleteFileA(job->joinPath);
    if (closed != 1)
        ShowWarning("Fehler beim Schließen der Zieldatei aufgetreten.");
    if (moved != 1)
        ShowError(TARGET_OPEN_ERROR);
    return moved;
}

uint8_t CompleteJoin(AssembleJob* job, uint8_t joined)
{
    if (job->target == NULL)
        return 0;
    if (joined == 1)
        return PlaceJoinFile(job);
    // A marked join file goes with its handle; one without the mark by its name.
    CloseJoinFile(job);
    if (job->joinMarked != 1)
        DeleteFileA(job->joinPath);
    return 0;
}
