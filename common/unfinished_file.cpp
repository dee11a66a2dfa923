// The mark for deletion that a file carries while it is being made.
#include "unfinished_file.h"

static uint8_t SetDeletion(HANDLE file, BOOLEAN deletes)
{
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = deletes;
    if (SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof(disposition)) == 0)
        return 0;
    return 1;
}

uint8_t MarkUnfinished(HANDLE file)
{
    return SetDeletion(file, TRUE);
}

uint8_t MarkFinished(HANDLE file)
{
    return SetDeletion(file, FALSE);
}
