// The export of the file associations under HKEY_CLASSES_ROOT to the user's freedesktop.org files,
// and when it runs. A change below HKEY_CLASSES_ROOT is counted in the store with the change itself;
// the export reads the keys as they are then and makes the files match them. It runs when the
// process that made the change waits for input (after Steward's RegisterShell, when its dialog is
// up), when that process ends, and at the end of any program that finds the count ahead of the
// last export (a process killed before its export). Ten writes of one RegisterShell cost one export.
// The registry stays the one truth: an export never fails a registry call, and reports its problems
// on standard error at most.
#pragma once

// Told by the registry after it committed a change below HKEY_CLASSES_ROOT.
void NoteAssociationsChanged(void);
// True while this process has changed the associations since its last export.
bool AssociationsChangedHere(void);
// The window system's wait for input, and the end of the process: exports when this process has
// changed the associations since its last export.
void ExportAssociationsWhenIdle(void);
// The end of a program: exports when the store holds changes that no export has seen yet.
void ExportAssociationsAtProgramEnd(void);
