// The file that a join writes into, and how it takes the target's name.
#include "join_file.h"

#include "message_boxes.h"
#include "text_routines.h"

// How many names beside the target are tried: a join killed before may have left one.
#define JOIN_NAMES 10u

HANDLE CreateJoinFile(const char* targetPath, char* joinPath)
{
    lstrcpyA(joinPath, targetPath);
    lstrcatA(joinPath, ".join0");
    char* digit = joinPath + StringLength(joinPath) - 1;
    for (uint32_t name = 0; name < JOIN_NAMES; name = name + 1) {
        *digit = (char)('0' + name);
        // CREATE_NEW: never an existing file, nor through a link of that name. Readable too: the
        // proof of a join reads its data back through this handle (join_proof.cpp).
        HANDLE file = CreateFileA(joinPath, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_NEW, 0, NULL);
        if (file != INVALID_HANDLE_VALUE)
            return file;
    }
    return INVALID_HANDLE_VALUE;
}

uint8_t CompleteJoin(AssembleJob* job, uint8_t joined)
{
    if (job->target == NULL)
        return 0;
    if (CloseHandle(job->target) == 0)
        ShowWarning("Fehler beim Schließen der Zieldatei aufgetreten.");
    job->target = NULL;

    if (joined == 1) {
        if (MoveFileExA(job->joinPath, job->targetPath, MOVEFILE_REPLACE_EXISTING) != 0)
            return 1;
        DeleteFileA(job->joinPath);
        ShowError("Fehler beim Öffnen der Zieldatei aufgetreten.");
        return 0;
    }
    DeleteFileA(job->joinPath);
    return 0;
}
