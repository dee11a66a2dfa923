// The globs that the MIME types of the system and of other applications hold, from the databases'
// globs2 files ("weight:type:glob[:flags]"), so that the export never claims an extension that has
// a type already.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop_files.h"
#include "layer/desktop/freedesktop_text.h"

namespace {

// The export's own types, which an earlier export put into the user's database.
const std::string OWN_TYPES = "application/x-parcella-";

std::vector<std::string> DataFolders(const std::string& dataHome)
{
    std::vector<std::string> folders{dataHome};
    const char* dirs = getenv("XDG_DATA_DIRS");
    std::stringstream list(dirs != nullptr && dirs[0] != '\0' ? dirs : "/usr/local/share:/usr/share");
    std::string folder;
    while (std::getline(list, folder, ':'))
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
    return folders;
}

}  // namespace

std::vector<std::string> SystemMimeGlobs(const std::string& dataHome)
{
    std::vector<std::string> globs;
    for (const std::string& folder : DataFolders(dataHome)) {
        std::ifstream file(folder + "/mime/globs2");
        std::string line;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            size_t typeStart = line.find(':');
            size_t globStart = typeStart == std::string::npos ? typeStart : line.find(':', typeStart + 1);
            if (globStart == std::string::npos || line.compare(typeStart + 1, OWN_TYPES.size(), OWN_TYPES) == 0)
                continue;
            std::string glob = line.substr(globStart + 1);
            globs.push_back(AsciiLowered(glob.substr(0, glob.find(':'))));
        }
    }
    return globs;
}
