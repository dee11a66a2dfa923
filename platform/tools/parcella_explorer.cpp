// parcella-explorer: what Explorer does with the integration keys under HKEY_CLASSES_ROOT, for the
// Linux build. It reads the same registry store as the programs do.
//
//   parcella-explorer --verbs FILE         the verbs that apply to FILE, the default one marked "*"
//   parcella-explorer --verb KEYNAME FILE  runs that verb on FILE
//   parcella-explorer FILE                 runs FILE's default verb (opening the file)
//   parcella-explorer --icon FILE          the icon file and index that FILE's type shows
//
// A verb's command text is split into arguments by the Windows rules, every "%1" becomes FILE's
// absolute path (never split again), and the program is started directly, without a shell, so a
// file name is only ever a name. Explorer does not wait for the program; this command does, and
// answers the program's exit code (128 + the signal when it was killed), which is what tests want.
// A missing file type, verb or command is reported on standard error with exit code 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "parcella_layer.h"

extern char** environ;

namespace {

const char* const ALL_FILES_SHELL = "*\\shell";

struct Verb {
    std::string keyName;   // Windows-1252, as stored
    std::string menuText;  // Windows-1252; the key name when the key has no text
    std::string keyPath;   // below HKEY_CLASSES_ROOT
    bool isDefault;
};

// Texts in the store are Windows-1252; the terminal has its own encoding.
std::string ConvertText(const std::string& text, const char* to, const char* from, bool* complete)
{
    *complete = false;
    iconv_t converter = iconv_open(to, from);
    if (converter == (iconv_t)-1)
        return text;
    std::string result;
    std::vector<char> input(text.begin(), text.end());
    char* in = input.data();
    size_t inLeft = input.size();
    char chunk[256];
    bool failed = false;
    while (inLeft > 0 && !failed) {
        char* out = chunk;
        size_t outLeft = sizeof(chunk);
        size_t done = iconv(converter, &in, &inLeft, &out, &outLeft);
        result.append(chunk, sizeof(chunk) - outLeft);
        if (done == (size_t)-1 && errno != E2BIG)
            failed = true;
    }
    iconv_close(converter);
    if (failed)
        return text;
    *complete = true;
    return result;
}

std::string TerminalCodeset()
{
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr && *codeset != '\0' ? codeset : "UTF-8";
}

std::string ToTerminal(const std::string& ansiText)
{
    bool complete;
    std::string target = TerminalCodeset() + "//TRANSLIT";
    return ConvertText(ansiText, target.c_str(), "CP1252", &complete);
}

// The key name as the user typed it, in Windows-1252 when it converts.
std::string FromTerminal(const std::string& terminalText)
{
    bool complete;
    std::string converted = ConvertText(terminalText, "CP1252", TerminalCodeset().c_str(), &complete);
    return complete ? converted : terminalText;
}

bool KeyExists(const std::string& path)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The key's unnamed value, when it is a text.
bool ReadDefaultText(const std::string& path, std::string* text)
{
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    std::vector<BYTE> data(256);
    DWORD type = REG_NONE;
    DWORD length = (DWORD)data.size();
    LSTATUS status = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &length);
    if (status == ERROR_MORE_DATA) {
        data.resize(length);
        status = RegQueryValueExA(key, nullptr, nullptr, &type, data.data(), &length);
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    text->assign((const char*)data.data(), length);
    size_t end = text->find('\0');
    if (end != std::string::npos)
        text->resize(end);
    return true;
}

std::vector<std::string> SubkeyNames(const std::string& path)
{
    std::vector<std::string> names;
    HKEY key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD index = 0;; ++index) {
        char name[1024];
        DWORD length = sizeof(name);
        if (RegEnumKeyExA(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    RegCloseKey(key);
    return names;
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

// The file type key that the extension's unnamed value names, when that key exists.
bool FileType(const std::string& path, std::string* fileType)
{
    std::string extension = Extension(path);
    if (extension.empty() || !ReadDefaultText(extension, fileType) || fileType->empty())
        return false;
    return KeyExists(*fileType);
}

// Key names compare as the store compares them: without regard to case, ASCII and the
// Windows-1252 letters.
unsigned char FoldLetter(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return (unsigned char)(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E)
        return (unsigned char)(c + 0x10);
    if (c == 0x9F)
        return 0xFF;
    return c;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldLetter((unsigned char)a[i]) != FoldLetter((unsigned char)b[i]))
            return false;
    }
    return true;
}

Verb MakeVerb(const std::string& shellPath, const std::string& keyName)
{
    Verb verb;
    verb.keyName = keyName;
    verb.keyPath = shellPath + "\\" + keyName;
    if (!ReadDefaultText(verb.keyPath, &verb.menuText) || verb.menuText.empty())
        verb.menuText = keyName;
    verb.isDefault = false;
    return verb;
}

// The file type's verbs, the default one marked: the one that "shell"'s unnamed value names, else
// "open", else the first.
std::vector<Verb> FileTypeVerbs(const std::string& fileType)
{
    std::vector<Verb> verbs;
    std::string shellPath = fileType + "\\shell";
    for (const std::string& name : SubkeyNames(shellPath))
        verbs.push_back(MakeVerb(shellPath, name));
    if (verbs.empty())
        return verbs;

    std::string named;
    ReadDefaultText(shellPath, &named);
    for (const std::string& candidate : {named, std::string("open")}) {
        for (Verb& verb : verbs) {
            if (!candidate.empty() && SameName(verb.keyName, candidate)) {
                verb.isDefault = true;
                return verbs;
            }
        }
    }
    verbs.front().isDefault = true;
    return verbs;
}

// Every verb that applies to the file: its type's first, then those of all files.
std::vector<Verb> VerbsFor(const std::string& path)
{
    std::vector<Verb> verbs;
    std::string fileType;
    if (FileType(path, &fileType))
        verbs = FileTypeVerbs(fileType);
    for (const std::string& name : SubkeyNames(ALL_FILES_SHELL))
        verbs.push_back(MakeVerb(ALL_FILES_SHELL, name));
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
        if (KeyExists(candidate)) {
            *keyPath = candidate;
            return true;
        }
    }
    return false;
}

// Splits a command text as Windows does. The program name runs to the next quote when it starts
// with one, else to the first blank, with no backslash rules. After it: blanks and tabs outside
// quotes separate arguments; 2n backslashes before a quote give n backslashes and the quote opens
// or closes a quoted stretch; 2n+1 backslashes before a quote give n backslashes and a literal
// quote; other backslashes are literal; inside quotes a doubled quote gives one literal quote.
std::vector<std::string> SplitCommandText(const std::string& text)
{
    std::vector<std::string> arguments;
    size_t i = 0;
    std::string program;
    if (i < text.size() && text[i] == '"') {
        ++i;
        while (i < text.size() && text[i] != '"')
            program += text[i++];
        if (i < text.size())
            ++i;
    } else {
        while (i < text.size() && text[i] != ' ' && text[i] != '\t')
            program += text[i++];
    }
    arguments.push_back(program);

    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        if (i >= text.size())
            break;
        std::string argument;
        bool quoted = false;
        while (i < text.size()) {
            char c = text[i];
            if (!quoted && (c == ' ' || c == '\t'))
                break;
            if (c == '\\') {
                size_t count = 0;
                while (i < text.size() && text[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < text.size() && text[i] == '"') {
                    argument.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        argument += '"';
                        ++i;
                    }
                } else {
                    argument.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                    argument += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            argument += c;
            ++i;
        }
        arguments.push_back(argument);
    }
    return arguments;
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
    if (!ReadDefaultText(keyPath + "\\command", &command) || command.empty())
        return Fail("the verb \"" + ToTerminal(keyPath) + "\" has no command");
    std::vector<std::string> arguments = SplitCommandText(command);
    if (arguments.front().empty())
        return Fail("the command of \"" + ToTerminal(keyPath) + "\" names no program");
    SubstituteFile(&arguments, path);

    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    pid_t child;
    int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0)
        return Fail("cannot start " + arguments.front() + ": " + strerror(error));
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
    std::vector<Verb> verbs = VerbsFor(path);
    if (verbs.empty())
        return Fail("no verb applies to " + path);
    for (const Verb& verb : verbs)
        printf("%s %s\t%s\n", verb.isDefault ? "*" : " ", ToTerminal(verb.keyName).c_str(),
               ToTerminal(verb.menuText).c_str());
    return 0;
}

int RunNamedVerb(const std::string& terminalKeyName, const std::string& path)
{
    std::string keyPath;
    std::string keyName = FromTerminal(terminalKeyName);
    // A verb is one key: a name with a backslash would reach into other keys.
    if (terminalKeyName.empty() || terminalKeyName.find('\\') != std::string::npos ||
        (!FindVerb(path, keyName, &keyPath) && !FindVerb(path, terminalKeyName, &keyPath)))
        return Fail("no verb \"" + terminalKeyName + "\" for " + path);
    return RunVerb(keyPath, path);
}

int OpenFile(const std::string& path)
{
    std::string fileType;
    if (!FileType(path, &fileType))
        return Fail("no file type is registered for " + path);
    for (const Verb& verb : FileTypeVerbs(fileType)) {
        if (verb.isDefault)
            return RunVerb(verb.keyPath, path);
    }
    return Fail("the file type " + ToTerminal(fileType) + " has no verb");
}

// DefaultIcon holds "FILE,INDEX"; the file may be quoted, a missing index is 0.
int ShowIcon(const std::string& path)
{
    std::string fileType;
    if (!FileType(path, &fileType))
        return Fail("no file type is registered for " + path);
    std::string icon;
    if (!ReadDefaultText(fileType + "\\DefaultIcon", &icon) || icon.empty())
        return Fail("the file type " + ToTerminal(fileType) + " names no icon");
    std::string file = icon;
    std::string index = "0";
    size_t comma = icon.rfind(',');
    if (comma != std::string::npos) {
        std::string tail = icon.substr(comma + 1);
        size_t digits = tail.find_first_not_of(' ');
        if (digits != std::string::npos && tail[digits] == '-')
            ++digits;
        if (digits != std::string::npos && digits < tail.size() &&
            tail.find_first_not_of("0123456789", digits) == std::string::npos) {
            file = icon.substr(0, comma);
            index = tail.substr(tail.find_first_not_of(' '));
        }
    }
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    printf("file: %s\nindex: %s\n", file.c_str(), index.c_str());
    return 0;
}

int Usage()
{
    fprintf(stderr,
            "usage: parcella-explorer FILE\n"
            "       parcella-explorer --verbs FILE\n"
            "       parcella-explorer --verb KEYNAME FILE\n"
            "       parcella-explorer --icon FILE\n");
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    setlocale(LC_CTYPE, "");
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0].compare(0, 2, "--") != 0)
        return OpenFile(AbsolutePath(args[0]));
    if (args.size() == 2 && args[0] == "--verbs")
        return ListVerbs(AbsolutePath(args[1]));
    if (args.size() == 2 && args[0] == "--icon")
        return ShowIcon(AbsolutePath(args[1]));
    if (args.size() == 3 && args[0] == "--verb")
        return RunNamedVerb(args[1], AbsolutePath(args[2]));
    return Usage();
}
