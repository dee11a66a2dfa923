// The export of the file associations under HKEY_CLASSES_ROOT to the user's freedesktop.org files
// in $XDG_DATA_HOME (~/.local/share): a MIME type per file type, desktop entries for the verbs, the
// types' icons, and the file managers' actions. The layer runs it by itself after changes; tests
// call it to have it done at a point of their choosing.
#pragma once

#include "layer/core/types.h"

// Brings the files in line with the keys when the store holds changes below HKEY_CLASSES_ROOT that
// no export has seen yet; problems go to standard error. 1 when the files match the keys afterwards
// (also when there was nothing to do), 0 when something could not be written or read.
uint8_t LayerExportAssociationsIfChanged(void);
