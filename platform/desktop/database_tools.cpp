// The freedesktop.org database tools, run on the user's folders: update-mime-database and
// update-desktop-database. They run with nothing of the terminal, which a dialog may be using.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>

#include "desktop_files.h"

extern char** environ;

void RunDatabaseTool(const char* tool, const std::string& folder)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    std::string path = folder;
    char* argv[] = {const_cast<char*>(tool), &path[0], nullptr};
    pid_t child;
    int error = posix_spawnp(&child, tool, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        ReportExportProblem(std::string("cannot run ") + tool + ": " + strerror(error));
        return;
    }
    int status = 0;
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR) {
            ReportExportProblem(std::string("lost ") + tool + ": " + strerror(errno));
            return;
        }
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ReportExportProblem(std::string(tool) + " failed on " + folder);
}
