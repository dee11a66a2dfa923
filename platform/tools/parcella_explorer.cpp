// parcella-explorer: what Explorer does with the integration keys under HKEY_CLASSES_ROOT, for the
// Linux build. It reads the same registry store as the programs do.
//
//   parcella-explorer --verbs FILE         the verbs that apply to FILE, the default one marked "*"
//   parcella-explorer --verb KEYNAME FILE  runs that verb on FILE
//   parcella-explorer --encoded-verb CODE FILE
//                                          the same with the key name's bytes encoded as the
//                                          desktop files' names encode them (letters, digits and
//                                          '_' as they are, every other byte '-' and two hex
//                                          digits): what the desktop entries run, in plain ASCII
//   parcella-explorer FILE                 runs FILE's default verb (opening the file)
//   parcella-explorer --icon FILE          the icon file and index that FILE's type shows
//
// Each may start with --registry STORE: the registry file that this command and the programs it
// starts read, in place of $PARCELLA_REGISTRY (the desktop entries name it so).
//
// A verb's command text is split into arguments by the Windows rules, every "%1" becomes FILE's
// absolute path (never split again), and the program is started directly, without a shell, so a
// file name is only ever a name. Explorer does not wait for the program; this command does, and
// answers the program's exit code (128 + the signal when it was killed), which is what tests want.
// A missing file type, verb or command is reported on standard error with exit code 1. Texts of the
// store (Windows-1252) and names are shown in the terminal's encoding, control characters as
// visible escapes ("\x1b"), so that no name acts on the terminal.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "parcella_layer.h"
#include "layer/desktop/freedesktop_text.h"
#include "layer/shell/shell_keys.h"
#include "layer/text/encoding_conversion.h"
#include "layer/text/locale_text.h"

extern char** environ;

namespace {

// The key name as the user typed it, in Windows-1252 when it converts from `codeset`.
std::string KeyNameFrom(const std::string& typed, const std::string& codeset)
{
    std::string converted;
    if (ConvertEncoding(typed, "CP1252", codeset, LackingCharacter::Fail, &converted))
        return converted;
    return typed;
}

// What follows the last dot of the file's name, dot included; empty when the name has none.
std::string Extension(const std::string& path)
{
    size_t nameStart = path.rfind('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        return "";
    return path.substr(dot);
}

// The file type that the file's extension names.
bool FileType(const std::string& path, std::string* fileType)
{
    return ExtensionFileType(Extension(path), fileType);
}

// Every verb that applies to the file: its type's first, then those of all files.
std::vector<ShellVerb> VerbsFor(const std::string& path)
{
    std::vector<ShellVerb> verbs;
    std::string fileType;
    if (FileType(path, &fileType))
        verbs = FileTypeVerbs(fileType);
    for (const ShellVerb& verb : AllFilesVerbs())
        verbs.push_back(verb);
    return verbs;
}

// The verb key by name; the store compares names without regard to case.
bool FindVerb(const std::string& path, const std::string& keyName, std::string* keyPath)
{
    std::vector<std::string> shells;
    std::string fileType;
    if (FileType(path, &fileType))
        shells.push_back(fileType + "\\shell");
    shells.push_back(ALL_FILES_SHELL);
    for (const std::string& shell : shells) {
        std::string candidate = shell + "\\" + keyName;
        if (ClassKeyExists(candidate)) {
            *keyPath = candidate;
            return true;
        }
    }
    return false;
}

// Puts the file's path in place of every "%1"; the path is inserted whole and not split again.
void SubstituteFile(std::vector<std::string>* arguments, const std::string& path)
{
    for (size_t a = 1; a < arguments->size(); ++a) {
        std::string& argument = (*arguments)[a];
        std::string result;
        for (size_t i = 0; i < argument.size(); ++i) {
            if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '1') {
                result += path;
                ++i;
            } else {
                result += argument[i];
            }
        }
        argument = result;
    }
}

std::string AbsolutePath(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    std::vector<char> folder(4096);
    while (getcwd(folder.data(), folder.size()) == nullptr) {
        if (errno != ERANGE)
            return path;
        folder.resize(folder.size() * 2);
    }
    std::string absolute = folder.data();
    if (absolute.empty() || absolute.back() != '/')
        absolute += '/';
    std::string rest = path;
    while (rest.compare(0, 2, "./") == 0)
        rest.erase(0, 2);
    return absolute + rest;
}

int Fail(const std::string& message)
{
    fprintf(stderr, "parcella-explorer: %s\n", message.c_str());
    return 1;
}

// Starts the program of the verb's command directly and waits for it.
int RunVerb(const std::string& keyPath, const std::string& path)
{
    std::string command;
    if (!ReadClassText(keyPath + "\\command", &command) || command.empty())
        return Fail("the verb \"" + VisibleTextFromWindows1252(keyPath) + "\" has no command");
    std::vector<std::string> arguments = SplitCommandText(command);
    if (arguments.front().empty())
        return Fail("the command of \"" + VisibleTextFromWindows1252(keyPath) + "\" names no program");
    SubstituteFile(&arguments, path);

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child;
    int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return Fail("cannot start " + VisibleName(arguments.front()) + ": " + strerror(error));
    int status;
    while (waitpid(child, &status, 0) == -1) {
        if (errno != EINTR)
            return Fail(std::string("lost the started program: ") + strerror(errno));
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

int ListVerbs(const std::string& path)
{
    std::vector<ShellVerb> verbs = VerbsFor(path);
    if (verbs.empty())
        return Fail("no verb applies to " + VisibleName(path));
    for (const ShellVerb& verb : verbs)
        printf("%s %s\t%s\n", verb.isDefault ? "*" : " ", VisibleTextFromWindows1252(verb.keyName).c_str(),
               VisibleTextFromWindows1252(verb.menuText).c_str());
    return 0;
}

int RunNamedVerb(const std::string& terminalKeyName, const std::string& path)
{
    std::string keyPath;
    // A verb is one key: a name with a backslash would reach into other keys.
    if (terminalKeyName.empty() || terminalKeyName.find('\\') != std::string::npos)
        return Fail("no verb \"" + VisibleName(terminalKeyName) + "\" for " + VisibleName(path));
    // In the terminal's encoding as typed; in UTF-8, as a desktop file holds it, whatever the
    // launcher's locale; else the bytes as they are.
    const std::string candidates[] = {KeyNameFrom(terminalKeyName, LocaleCodeset()),
                                      KeyNameFrom(terminalKeyName, "UTF-8"), terminalKeyName};
    for (const std::string& keyName : candidates) {
        if (FindVerb(path, keyName, &keyPath))
            return RunVerb(keyPath, path);
    }
    return Fail("no verb \"" + VisibleName(terminalKeyName) + "\" for " + VisibleName(path));
}

// The key name as the desktop entries carry it, whatever the launcher's locale.
int RunEncodedVerb(const std::string& code, const std::string& path)
{
    std::string keyName, keyPath;
    if (!FromNamePart(code, &keyName) || keyName.empty() || keyName.find('\\') != std::string::npos ||
        !FindVerb(path, keyName, &keyPath))
        return Fail("no verb \"" + VisibleName(code) + "\" for " + VisibleName(path));
    return RunVerb(keyPath, path);
}

int OpenFile(const std::string& path)
{
    std::string fileType;
    if (!FileType(path, &fileType))
        return Fail("no file type is registered for " + VisibleName(path));
    for (const ShellVerb& verb : FileTypeVerbs(fileType)) {
        if (verb.isDefault)
            return RunVerb(verb.keyPath, path);
    }
    return Fail("the file type " + VisibleTextFromWindows1252(fileType) + " has no verb");
}

int ShowIcon(const std::string& path)
{
    std::string fileType;
    if (!FileType(path, &fileType))
        return Fail("no file type is registered for " + VisibleName(path));
    std::string icon;
    if (!ReadClassText(fileType + "\\DefaultIcon", &icon) || icon.empty())
        return Fail("the file type " + VisibleTextFromWindows1252(fileType) + " names no icon");
    std::string file;
    int index;
    ParseIconLocation(icon, &file, &index);
    printf("file: %s\nindex: %d\n", VisibleName(file).c_str(), index);
    return 0;
}

int Usage()
{
    fprintf(stderr, "usage: parcella-explorer FILE\n"
                    "       parcella-explorer --verbs FILE\n"
                    "       parcella-explorer --verb KEYNAME FILE\n"
                    "       parcella-explorer --encoded-verb CODE FILE\n"
                    "       parcella-explorer --icon FILE\n"
                    "each may start with --registry STORE\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    // The programs that a verb starts inherit the store through the environment.
    if (args.size() >= 2 && args[0] == "--registry") {
        if (args[1].empty() || setenv("PARCELLA_REGISTRY", args[1].c_str(), 1) != 0)
            return Usage();
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() == 1 && args[0].compare(0, 2, "--") != 0)
        return OpenFile(AbsolutePath(args[0]));
    if (args.size() == 2 && args[0] == "--verbs")
        return ListVerbs(AbsolutePath(args[1]));
    if (args.size() == 2 && args[0] == "--icon")
        return ShowIcon(AbsolutePath(args[1]));
    if (args.size() == 3 && args[0] == "--verb")
        return RunNamedVerb(args[1], AbsolutePath(args[2]));
    if (args.size() == 3 && args[0] == "--encoded-verb")
        return RunEncodedVerb(args[1], AbsolutePath(args[2]));
    return Usage();
}
