// Runs the layer's commands (parcella-reg above all) and other command lines from a test, on the
// store the test's environment names.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

struct ToolRun {
    int exitCode;
    std::string output;  // standard output and standard error
};

// The layer's commands and the programs are built into bin/ beside the tests' folder.
inline std::string ProgramPath(const std::string& name)
{
    char self[PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0)
        return name;
    std::string path(self, static_cast<size_t>(length));
    path = path.substr(0, path.find_last_of('/'));
    return path.substr(0, path.find_last_of('/')) + "/bin/" + name;
}

inline std::string RegistryToolPath()
{
    return ProgramPath("parcella-reg");
}

inline std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A shell command line's exit code and everything it wrote.
inline ToolRun RunCommandLine(const std::string& command)
{
    ToolRun run{-1, std::string()};
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        run.output.append(buffer, got);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Arguments are passed as they are (bytes in the C locale, so texts are Windows-1252 both ways).
inline ToolRun RunRegistryTool(const std::vector<std::string>& arguments)
{
    std::string command = "LC_ALL=C " + ShellQuoted(RegistryToolPath());
    for (const std::string& argument : arguments)
        command += " " + ShellQuoted(argument);
    return RunCommandLine(command);
}
