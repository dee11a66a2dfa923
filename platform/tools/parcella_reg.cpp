// parcella-reg: lists, sets and deletes registry keys and values of the layer's store, as Windows'
// own reg command does, for users and for tests.
//
//   parcella-reg query KEY [/v NAME | /ve] [/s]
//   parcella-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   parcella-reg delete KEY [/v NAME | /ve] [/f]
//
// KEY starts with a root: HKLM, HKCU, HKCR or their full names. Options may also start with "-".
// Names and texts in the store are Windows-1252; they are shown in the terminal's encoding (a
// character it lacks spelled out, control characters as "\x1b") and taken in it (in the C locale,
// typed bytes pass unchanged). Without /f an existing value is overwritten and
// a key or value deleted without asking unless standard input is a terminal. Exit code 0 on
// success, 1 with a message on standard error otherwise.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <locale.h>
#include <strings.h>
#include <unistd.h>

#include "parcella_layer.h"
#include "layer/text/encoding_conversion.h"
#include "layer/text/locale_text.h"

namespace {

// Shared by RegistryError, for a key or value that the registry calls missing, and by Query, when
// the walk itself succeeded but no key held the asked value.
const char* const NOT_FOUND = "ERROR: The system was unable to find the specified registry key or value.";

// One parsed command line. main fills in the operation, ParseKey the root and path, ParseOptions
// the rest; Query, Add and Delete then get it as const and read nothing more from argv.
struct Command {
    std::string operation;
    HKEY root = nullptr;
    std::string rootName;   // the root's full name, for output
    std::string path;       // below the root, Windows-1252, no trailing backslash
    bool hasValue = false;  // /v or /ve given
    // An empty name stands for the default value, so /v with an empty text means the same as /ve.
    // Whether a value was asked for at all is told by hasValue, not by this text.
    std::string valueName;  // Windows-1252; empty for /ve
    bool recurse = false;
    bool force = false;
    // Needed beside the type because REG_SZ is already the default: only this flag tells that /t
    // was given, which ParseOptions refuses without /v or /ve.
    bool hasType = false;
    std::string type = "REG_SZ";
    bool hasData = false;
    // Stays unconverted until EncodeData, because only the type decides whether it is text for
    // Windows-1252, a number or hex digits.
    std::string data;  // as typed
};

bool terminalIsPlain = true;  // the C locale: typed bytes are taken as they are
// Set once in main before any typed text is converted; ToStore uses it only when terminalIsPlain
// is false.
std::string terminalCodeset;

// A typed text in Windows-1252; false when a character has no place there.
bool ToStore(const std::string& text, std::string* result)
{
    if (terminalIsPlain) {
        *result = text;
        return true;
    }
    // A character that Windows-1252 lacks makes the call fail instead of being replaced, since a
    // replaced character in a key or value name would address a different entry than the one
    // typed.
    return ConvertEncoding(text, "CP1252", terminalCodeset, LackingCharacter::Fail, result);
}

// A text of the store for the terminal.
std::string ToTerminal(const std::string& text)
{
    return VisibleTextFromWindows1252(text);
}

// Answers 1, the exit code for failure, so that callers can report and leave in one statement.
int Fail(const char* message)
{
    fprintf(stderr, "%s\n", message);
    return 1;
}

int SyntaxError(void)
{
    fprintf(stderr, "ERROR: Invalid syntax.\nType \"parcella-reg /?\" for usage.\n");
    return 1;
}

// Turns a registry status into a message and exit code 1. Statuses without a text of their own are
// shown as their number. Callers come here only with a status other than ERROR_SUCCESS.
int RegistryError(LSTATUS status)
{
    switch (status) {
    case ERROR_FILE_NOT_FOUND:
        return Fail(NOT_FOUND);
    case ERROR_ACCESS_DENIED:
        return Fail("ERROR: Access is denied.");
    case ERROR_BADDB:
        return Fail("ERROR: The configuration registry database is corrupt.");
    case ERROR_CANTOPEN:
        return Fail("ERROR: The configuration registry key could not be opened.");
    default:
        fprintf(stderr, "ERROR: The registry answered error %d.\n", static_cast<int>(status));
        return 1;
    }
}

void Usage(void)
{
    printf("parcella-reg query KEY [/v NAME | /ve] [/s]\n"
           "parcella-reg add KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
           "parcella-reg delete KEY [/v NAME | /ve] [/f]\n"
           "\n"
           "KEY     HKLM, HKCU or HKCR (or HKEY_LOCAL_MACHINE, ...) followed by \\SUBKEY\n"
           "TYPE    REG_SZ (default), REG_EXPAND_SZ, REG_MULTI_SZ, REG_DWORD, REG_QWORD, REG_BINARY, REG_NONE\n"
           "DATA    a text; a number for REG_DWORD and REG_QWORD (decimal or 0x...); hex digits for\n"
           "        REG_BINARY and REG_NONE; texts separated by \\0 for REG_MULTI_SZ\n"
           "The store: $PARCELLA_REGISTRY, else $XDG_DATA_HOME/parcella/registry.db\n"
           "(~/.local/share/parcella/registry.db). PARCELLA_REGISTRY_READONLY=1 makes it read-only.\n");
}

// Matches "/v", "-v" and "/V" alike. An empty argument fails at the first test, so the text after
// the first character is looked at only when there is one.
bool IsOption(const char* argument, const char* name)
{
    return (argument[0] == '/' || argument[0] == '-') && strcasecmp(argument + 1, name) == 0;
}

// Splits at the first backslash: "hklm\Software\X\" gives the root HKEY_LOCAL_MACHINE and the path
// "Software\X". False means either an unknown root or a path that does not convert to
// Windows-1252; main reports both as an invalid key name.
bool ParseKey(const char* argument, Command* command)
{
    struct Root {
        const char* shortName;
        const char* fullName;
        HKEY key;
    };
    const Root roots[] = {{"HKLM", "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
                          {"HKCU", "HKEY_CURRENT_USER", HKEY_CURRENT_USER},
                          {"HKCR", "HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT}};
    std::string text = argument;
    size_t separator = text.find('\\');
    std::string rootPart = text.substr(0, separator);
    // Without a backslash the whole text is the root's name and the path stays empty, which stands
    // for the root key itself.
    std::string rest = separator == std::string::npos ? std::string() : text.substr(separator + 1);
    // Every trailing backslash goes, because subkey paths are later built by appending "\" and a
    // name.
    while (!rest.empty() && rest.back() == '\\')
        rest.pop_back();
    for (const Root& root : roots) {
        if (strcasecmp(rootPart.c_str(), root.shortName) == 0 || strcasecmp(rootPart.c_str(), root.fullName) == 0) {
            command->root = root.key;
            command->rootName = root.fullName;
            return ToStore(rest, &command->path);
        }
    }
    return false;
}

// Parses everything after the operation; false for anything reg would call invalid syntax.
bool ParseOptions(int argc, char** argv, Command* command)
{
    bool isQuery = command->operation == "query";
    bool isAdd = command->operation == "add";
    // Options start at the fourth argument, after the program, the operation and the key. An
    // option that does not suit the operation, lacks its argument or is unknown falls through to
    // the last branch and fails the whole line.
    for (int i = 3; i < argc; ++i) {
        const char* argument = argv[i];
        // The test of hasValue refuses a second /v or /ve, so a command addresses at most one
        // value. The argument after /v is taken as the name even if it looks like an option: "/v
        // /f" names the value "/f".
        if (IsOption(argument, "v") && i + 1 < argc && !command->hasValue) {
            command->hasValue = true;
            if (!ToStore(argv[++i], &command->valueName))
                return false;
        } else if (IsOption(argument, "ve") && !command->hasValue) {
            command->hasValue = true;
            command->valueName.clear();
        } else if (IsOption(argument, "s") && isQuery) {
            command->recurse = true;
        } else if (IsOption(argument, "f") && !isQuery) {
            command->force = true;
        } else if (IsOption(argument, "t") && isAdd && i + 1 < argc) {
            command->hasType = true;
            command->type = argv[++i];
            // Upper case lets EncodeData compare exactly, so "reg_dword" works. An unknown type
            // passes here and is refused there.
            for (char& c : command->type)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
        } else if (IsOption(argument, "d") && isAdd && i + 1 < argc) {
            command->hasData = true;
            command->data = argv[++i];
        } else {
            return false;
        }
    }
    // A type or data belongs to a value.
    return command->hasValue || (!command->hasType && !command->hasData);
}

// The key's full name, as reg shows it: the root's full name and the path as typed.
std::string FullName(const Command* command, const std::string& path)
{
    return path.empty() ? command->rootName : command->rootName + "\\" + path;
}

// Known types answer a constant text. Any other is written into the caller's buffer as hex, so the
// result is valid only as long as that buffer; the longest, "0xffffffff", needs 11 bytes with its
// end.
const char* TypeName(DWORD type, char* buffer, size_t size)
{
    switch (type) {
    case REG_NONE:
        return "REG_NONE";
    case REG_SZ:
        return "REG_SZ";
    case REG_EXPAND_SZ:
        return "REG_EXPAND_SZ";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_DWORD:
        return "REG_DWORD";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_QWORD:
        return "REG_QWORD";
    default:
        snprintf(buffer, size, "0x%x", static_cast<unsigned>(type));
        return buffer;
    }
}

std::string HexBytes(const std::string& bytes)
{
    std::string hex;
    char pair[3];
    // Taken as unsigned char so that a byte such as 0xFF prints as "FF"; a negative char would
    // widen to more digits than the pair holds.
    for (unsigned char byte : bytes) {
        snprintf(pair, sizeof(pair), "%02X", byte);
        hex += pair;
    }
    return hex;
}

// Gives a value's stored bytes as one line of text, the counterpart of EncodeData. A number type
// whose size is not exactly 4 or 8 bytes is not forced into a number but falls through to the hex
// digits at the end.
std::string ShownData(DWORD type, const std::string& bytes)
{
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return ToTerminal(bytes.substr(0, bytes.find('\0')));
    if (type == REG_MULTI_SZ) {
        std::string shown;
        size_t start = 0;
        // The list ends at its first empty text or at the end of the bytes. The bytes of "a", NUL,
        // "b", NUL, NUL are shown as a\0b, with the separator that add takes in /d.
        while (start < bytes.size() && bytes[start] != '\0') {
            size_t end = bytes.find('\0', start);
            // A last text without its closing NUL still counts; it runs to the end of the bytes.
            if (end == std::string::npos)
                end = bytes.size();
            if (!shown.empty())
                shown += "\\0";
            shown += ToTerminal(bytes.substr(start, end - start));
            start = end + 1;
        }
        return shown;
    }
    char number[32];
    if (type == REG_DWORD && bytes.size() == 4) {
        uint32_t value = 0;
        // The lowest byte is stored first, so reading starts at the last: 78 56 34 12 builds up
        // 0x12, 0x1234, 0x123456 and then 0x12345678, whatever the byte order of the machine.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        snprintf(number, sizeof(number), "0x%x", value);
        return number;
    }
    if (type == REG_QWORD && bytes.size() == 8) {
        unsigned long long value = 0;
        for (int i = 7; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(bytes[i]);
        snprintf(number, sizeof(number), "0x%llx", value);
        return number;
    }
    return HexBytes(bytes);
}

void PrintValue(const std::string& name, DWORD type, const std::string& bytes)
{
    char typeBuffer[16];
    printf("    %s    %s    %s\n", name.empty() ? "(Default)" : ToTerminal(name).c_str(),
           TypeName(type, typeBuffer, sizeof(typeBuffer)), ShownData(type, bytes).c_str());
}

struct Value {
    std::string name;
    DWORD type;
    std::string bytes;
};

// Appends all values of an open key, each read with two calls on the same index: the first asks
// for the data's size, the second fetches it into a buffer of that size. Running out of items is
// the normal end and answers ERROR_SUCCESS; any other status stops the reading.
LSTATUS ReadValues(HKEY key, std::vector<Value>* values)
{
    for (DWORD index = 0;; ++index) {
        char name[16384];
        DWORD nameLength = sizeof(name);
        DWORD type = REG_NONE;
        DWORD dataLength = 0;
        LSTATUS status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, nullptr, &dataLength);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        std::string bytes(dataLength, '\0');
        // The first call replaced the buffer's capacity by the name's length, so the capacity has
        // to be set again before the second call.
        nameLength = sizeof(name);
        status = RegEnumValueA(key, index, name, &nameLength, nullptr, &type, reinterpret_cast<BYTE*>(bytes.data()),
                               &dataLength);
        if (status != ERROR_SUCCESS)
            return status;
        bytes.resize(dataLength);
        values->push_back(Value{std::string(name, nameLength), type, bytes});
    }
}

// Collects the names first, so that QueryKey can close the key before it goes down into them.
LSTATUS ReadSubkeys(HKEY key, std::vector<std::string>* names)
{
    for (DWORD index = 0;; ++index) {
        char name[256];
        DWORD nameLength = sizeof(name);
        LSTATUS status = RegEnumKeyExA(key, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        if (status != ERROR_SUCCESS)
            return status;
        names->push_back(std::string(name, nameLength));
    }
}

// Folds only A to Z, so the operation's name compares the same in every locale, "QUERY" like
// "query".
std::string Lower(const std::string& text)
{
    std::string folded = text;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 0x20);
    return folded;
}

// Reads one value with its exact bytes; false when it is not there.
bool ReadOneValue(HKEY key, const std::string& name, DWORD* type, std::string* bytes)
{
    DWORD length = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, type, nullptr, &length) != ERROR_SUCCESS)
        return false;
    // The first call gave only the length; the second fills the buffer, and the final resize keeps
    // just the bytes it reports.
    bytes->assign(length, '\0');
    if (RegQueryValueExA(key, name.c_str(), nullptr, type, reinterpret_cast<BYTE*>(bytes->data()), &length) !=
        ERROR_SUCCESS)
        return false;
    bytes->resize(length);
    return true;
}

// Prints one key (its values, or only the asked one) and, with /s, everything below it. Counts the
// keys that hold the asked value.
LSTATUS QueryKey(const Command* command, const std::string& path, int* matches)
{
    HKEY key;
    LSTATUS status = RegOpenKeyExA(command->root, path.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS)
        return status;
    std::vector<Value> values;
    std::vector<std::string> subkeys;
    // Everything is read before anything is printed, so a key that fails to read prints no partial
    // block, and the handle is closed before the recursion, which therefore holds no chain of open
    // keys.
    status = ReadSubkeys(key, &subkeys);
    bool found = false;
    // Carries the name as it was asked for, which is also how it is printed; only type and bytes
    // come from the store.
    Value asked{command->valueName, REG_NONE, std::string()};
    if (status == ERROR_SUCCESS && command->hasValue)
        found = ReadOneValue(key, command->valueName, &asked.type, &asked.bytes);
    else if (status == ERROR_SUCCESS)
        status = ReadValues(key, &values);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return status;

    std::string fullName = ToTerminal(FullName(command, path));
    if (!command->hasValue) {
        printf("\n%s\n", fullName.c_str());
        for (const Value& value : values)
            PrintValue(value.name, value.type, value.bytes);
        // With /s the subkeys are not listed here, since each one prints its own block further
        // down.
        if (!command->recurse && !subkeys.empty()) {
            printf("\n");
            for (const std::string& subkey : subkeys)
                printf("%s\n", ToTerminal(FullName(command, path.empty() ? subkey : path + "\\" + subkey)).c_str());
        }
    } else if (found) {
        // During a search for one value, keys that lack it print nothing, not even their name.
        printf("\n%s\n", fullName.c_str());
        PrintValue(asked.name, asked.type, asked.bytes);
        *matches += 1;
    } else if (command->valueName.empty() && !command->recurse) {
        // As reg shows a key without a default value.
        printf("\n%s\n    (Default)    REG_SZ    (value not set)\n", fullName.c_str());
        *matches += 1;
    }
    if (command->recurse) {
        for (const std::string& subkey : subkeys) {
            // Under the root itself the path is empty, and joining would give a leading backslash;
            // the bare name is used instead.
            std::string childPath = path.empty() ? subkey : path + "\\" + subkey;
            // The first subkey that fails ends the whole walk, and its status goes up to Query;
            // what was printed before it stays.
            status = QueryKey(command, childPath, matches);
            if (status != ERROR_SUCCESS)
                return status;
        }
    }
    return ERROR_SUCCESS;
}

int Query(const Command* command)
{
    int matches = 0;
    LSTATUS status = QueryKey(command, command->path, &matches);
    if (status != ERROR_SUCCESS)
        return RegistryError(status);
    // Comes before the closing line, so a search with /s that finds nothing ends with the error
    // and exit code 1, not with a count of 0.
    if (command->hasValue && matches == 0)
        return Fail(NOT_FOUND);
    if (command->recurse && command->hasValue)
        printf("End of search: %d match(es) found.\n", matches);
    else
        printf("\n");
    return 0;
}

// Asks on the terminal; without one, the answer is yes (as /f).
bool Confirmed(const Command* command, const std::string& question)
{
    if (command->force || isatty(STDIN_FILENO) != 1)
        return true;
    printf("%s (Yes/No)? ", question.c_str());
    // The question has no line end, so it must be pushed out before the program waits for the
    // answer.
    fflush(stdout);
    char answer[64];
    // End of input counts as no. So does a bare Enter, since only an answer that starts with y or
    // Y confirms.
    if (fgets(answer, sizeof(answer), stdin) == nullptr)
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

// Reads a whole text as an unsigned number up to the limit; *number is set only on success. Base 0
// lets the prefix choose, so "0x10" gives 16 and "16" the same.
bool ParseNumber(const std::string& text, unsigned long long limit, unsigned long long* number)
{
    // strtoull accepts signs and would turn "-1" into the largest 64-bit number, so a signed text
    // is refused first.
    if (text.empty() || text[0] == '-' || text[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    unsigned long long value = strtoull(text.c_str(), &end, 0);
    // errno catches what overflows 64 bits, the end pointer anything left over, as in "12x", and
    // the limit a number too large for the type, such as 0x100000000 for a DWORD.
    if (errno != 0 || *end != '\0' || value > limit)
        return false;
    *number = value;
    return true;
}

// The bytes to store for /t and /d; false when the data does not fit the type.
bool EncodeData(const Command* command, DWORD* type, std::string* bytes)
{
    const std::string& data = command->data;
    bytes->clear();
    if (command->type == "REG_SZ" || command->type == "REG_EXPAND_SZ") {
        *type = command->type == "REG_SZ" ? REG_SZ : REG_EXPAND_SZ;
        if (!ToStore(data, bytes))
            return false;
        // The closing NUL is part of the stored data, so an empty text is stored as one byte, not
        // none.
        bytes->push_back('\0');
        return true;
    }
    if (command->type == "REG_MULTI_SZ") {
        *type = REG_MULTI_SZ;
        size_t start = 0;
        // Typed a\0b becomes "a", NUL, "b", NUL and then the list's own NUL below. Start may equal
        // the size after a trailing separator, which adds an empty text; without data the loop is
        // skipped and only the final NUL is stored.
        while (start <= data.size() && !data.empty()) {
            size_t end = data.find("\\0", start);
            std::string part = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string stored;
            if (!ToStore(part, &stored))
                return false;
            *bytes += stored;
            bytes->push_back('\0');
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
        bytes->push_back('\0');
        return true;
    }
    if (command->type == "REG_DWORD" || command->type == "REG_QWORD") {
        bool isDword = command->type == "REG_DWORD";
        *type = isDword ? REG_DWORD : REG_QWORD;
        unsigned long long number = 0;
        // Without /d a number is stored as 0.
        if (!ParseNumber(data.empty() ? "0" : data, isDword ? 0xFFFFFFFFull : ~0ull, &number))
            return false;
        // Lowest byte first, as ShownData reads it back: 0x12345678 is stored as 78 56 34 12.
        for (int i = 0; i < (isDword ? 4 : 8); ++i)
            bytes->push_back(static_cast<char>((number >> (8 * i)) & 0xFF));
        return true;
    }
    if (command->type == "REG_BINARY" || command->type == "REG_NONE") {
        *type = command->type == "REG_BINARY" ? REG_BINARY : REG_NONE;
        // Two digits make one byte, so an odd count is refused; this also keeps the access to the
        // second digit of each pair inside the text. "1F0A" gives the bytes 1F and 0A.
        if (data.size() % 2 != 0)
            return false;
        for (size_t i = 0; i < data.size(); i += 2) {
            unsigned long long byte = 0;
            std::string pair = "0x" + data.substr(i, 2);
            if (!isxdigit(static_cast<unsigned char>(data[i])) || !isxdigit(static_cast<unsigned char>(data[i + 1])) ||
                !ParseNumber(pair, 0xFF, &byte))
                return false;
            bytes->push_back(static_cast<char>(byte));
        }
        return true;
    }
    return false;
}

int Add(const Command* command)
{
    DWORD type = REG_SZ;
    std::string bytes;
    // The data is encoded before the key is created, so that data which does not fit its type
    // leaves the store untouched.
    if (command->hasValue && !EncodeData(command, &type, &bytes))
        return SyntaxError();
    HKEY key;
    // Opens the key when it already exists and creates it otherwise. Without /v or /ve this is the
    // whole work of add.
    LSTATUS status = RegCreateKeyExA(command->root, command->path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                     KEY_ALL_ACCESS, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS)
        return RegistryError(status);
    if (command->hasValue) {
        const char* name = command->valueName.c_str();
        bool exists = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
        std::string shownName = command->valueName.empty() ? "(Default)" : ToTerminal(command->valueName);
        // Only an existing value is worth a question. A refusal still answers 0, and a handle is
        // open here, so it must be closed on this path too.
        if (exists && !Confirmed(command, "Value " + shownName + " exists, overwrite")) {
            RegCloseKey(key);
            printf("The operation was cancelled.\n");
            return 0;
        }
        status = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                static_cast<DWORD>(bytes.size()));
    }
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        return RegistryError(status);
    printf("The operation completed successfully.\n");
    return 0;
}

// Deletes the key at `path` with everything below it.
LSTATUS DeleteTree(HKEY root, const std::string& path)
{
    HKEY key;
    LSTATUS status = RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key);
    if (status != ERROR_SUCCESS)
        return status;
    for (;;) {
        char name[256];
        DWORD nameLength = sizeof(name);
        // The index stays 0 because each round deletes the first subkey and the next one moves up
        // to its place; counting up would skip keys.
        status = RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        if (status == ERROR_SUCCESS)
            status = DeleteTree(root, path + "\\" + std::string(name, nameLength));
        // A failure leaves what was already deleted gone: the tree is taken down from its leaves,
        // with no way back.
        if (status != ERROR_SUCCESS) {
            RegCloseKey(key);
            return status;
        }
    }
    RegCloseKey(key);
    // Comes last because RegDeleteKeyA, as Windows defines it, does not delete a key that still
    // has subkeys.
    return RegDeleteKeyA(root, path.c_str());
}

int Delete(const Command* command)
{
    std::string fullName = ToTerminal(FullName(command, command->path));
    if (command->hasValue) {
        std::string shownName = command->valueName.empty() ? "(Default)" : ToTerminal(command->valueName);
        HKEY key;
        LSTATUS status = RegOpenKeyExA(command->root, command->path.c_str(), 0, KEY_ALL_ACCESS, &key);
        if (status != ERROR_SUCCESS)
            return RegistryError(status);
        // Looks for the value before asking, so a missing one is reported at once instead of after
        // a confirmation.
        status = RegQueryValueExA(key, command->valueName.c_str(), nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_SUCCESS && !Confirmed(command, "Delete the registry value " + shownName)) {
            RegCloseKey(key);
            printf("The operation was cancelled.\n");
            return 0;
        }
        if (status == ERROR_SUCCESS)
            status = RegDeleteValueA(key, command->valueName.c_str());
        RegCloseKey(key);
        if (status != ERROR_SUCCESS)
            return RegistryError(status);
    } else {
        // A root alone is refused, so that no command can delete everything below HKLM, HKCU or
        // HKCR at once.
        if (command->path.empty())
            return Fail("ERROR: Invalid key name.");
        HKEY key;
        // Opened only to learn that the key exists before the question is asked; DeleteTree opens
        // it again for itself.
        LSTATUS status = RegOpenKeyExA(command->root, command->path.c_str(), 0, KEY_READ, &key);
        if (status != ERROR_SUCCESS)
            return RegistryError(status);
        RegCloseKey(key);
        if (!Confirmed(command, "Permanently delete the registry key " + fullName)) {
            printf("The operation was cancelled.\n");
            return 0;
        }
        status = DeleteTree(command->root, command->path);
        if (status != ERROR_SUCCESS)
            return RegistryError(status);
    }
    printf("The operation completed successfully.\n");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    setlocale(LC_ALL, "");
    // Must follow setlocale, which selects the user's locale, and come before ParseKey and
    // ParseOptions, which convert typed names through ToStore.
    terminalCodeset = LocaleCodeset();
    // "ANSI_X3.4-1968" is the name that glibc gives the character set of the C locale.
    terminalIsPlain = terminalCodeset == "ANSI_X3.4-1968" || terminalCodeset == "ASCII";

    // Checked before the count of arguments, since a request for help has no key.
    if (argc >= 2 && (strcmp(argv[1], "/?") == 0 || strcmp(argv[1], "-?") == 0 || strcmp(argv[1], "--help") == 0)) {
        Usage();
        return 0;
    }
    if (argc < 3)
        return SyntaxError();
    Command command;
    // Set before ParseOptions runs, which decides by the operation which options it takes.
    command.operation = Lower(argv[1]);
    if (command.operation != "query" && command.operation != "add" && command.operation != "delete")
        return SyntaxError();
    if (!ParseKey(argv[2], &command))
        return Fail("ERROR: Invalid key name.\nType \"parcella-reg /?\" for usage.");
    if (!ParseOptions(argc, argv, &command))
        return SyntaxError();

    if (command.operation == "query")
        return Query(&command);
    if (command.operation == "add")
        return Add(&command);
    return Delete(&command);
}
