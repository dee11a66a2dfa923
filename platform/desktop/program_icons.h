// A program's icons, read from its file as Windows reads a module's icon resources, without running
// it: the build puts each program's icon groups into a section of the file of their own.
#pragma once

#include <string>

// The .ico file of the icon group at `index`, counted as Windows' ExtractIcon counts: from 0 in
// ascending order of the groups' ids, or, for a negative index, the group whose id is -index.
// False, with the reason, for a file that is no program of this platform or holds no such group.
bool ReadProgramIcon(const std::string& programPath, int index, std::string* ico, std::string* problem);
