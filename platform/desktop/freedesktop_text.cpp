// Escaping for XML, desktop entries, their Exec key and the shell, and names built from registry
// names.
#include "layer/desktop/freedesktop_text.h"

#include <cstdio>

#include "layer/text/windows1252_text.h"

bool ExportableText(const std::string& ansi, std::string* utf8)
{
    for (char c : ansi) {
        unsigned char byte = (unsigned char)c;
        if (byte < 0x20 || byte == 0x7F || byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D)
            return false;
    }
    *utf8 = Utf8FromWindows1252(ansi);
    return true;
}

bool IsUtf8(const std::string& bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char lead = (unsigned char)bytes[i];
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > bytes.size())
            return false;
        unsigned code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = (unsigned char)bytes[i + k];
            if ((next >> 6) != 0x2)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

std::string AsciiLowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return text;
}

std::string WithoutAccessKeys(const std::string& menuText)
{
    std::string plain;
    for (size_t i = 0; i < menuText.size(); ++i) {
        if (menuText[i] == '&') {
            if (i + 1 < menuText.size() && menuText[i + 1] == '&')
                plain += menuText[++i];
            continue;
        }
        plain += menuText[i];
    }
    return plain;
}

std::string NamePart(const std::string& bytes)
{
    std::string part;
    for (char c : bytes) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            part += c;
        } else {
            char escaped[4];
            snprintf(escaped, sizeof escaped, "-%02x", (unsigned)(unsigned char)c);
            part += escaped;
        }
    }
    return part;
}

namespace {

// A lower-case hex digit's value, as NamePart writes them; -1 for any other byte.
int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

bool FromNamePart(const std::string& part, std::string* bytes)
{
    std::string decoded;
    for (size_t i = 0; i < part.size(); ++i) {
        char c = part[i];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            decoded += c;
            continue;
        }
        if (c != '-' || i + 2 >= part.size() || HexDigitValue(part[i + 1]) < 0 || HexDigitValue(part[i + 2]) < 0)
            return false;
        decoded += (char)(HexDigitValue(part[i + 1]) * 16 + HexDigitValue(part[i + 2]));
        i += 2;
    }
    *bytes = decoded;
    return true;
}

std::string XmlEscaped(const std::string& utf8)
{
    std::string escaped;
    for (char c : utf8) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string DesktopValue(const std::string& utf8)
{
    std::string value;
    for (size_t i = 0; i < utf8.size(); ++i) {
        char c = utf8[i];
        if (c == '\\')
            value += "\\\\";
        else if (c == '\n')
            value += "\\n";
        else if (c == '\t')
            value += "\\t";
        else if (c == '\r')
            value += "\\r";
        else if (c == ' ' && i == 0)
            value += "\\s";
        else
            value += c;
    }
    return value;
}

bool IsPlainExecWord(const std::string& word, bool isProgram)
{
    if (word.empty() || (isProgram && !IsUtf8(word)))
        return false;
    for (char c : word) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     std::string("/._-+,=:@").find(c) != std::string::npos;
        if (!plain && !(isProgram && (unsigned char)c >= 0x80))
            return false;
    }
    return true;
}

std::string ShellWord(const std::string& bytes)
{
    std::string word = "'";
    for (char c : bytes)
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return word + "'";
}

std::string ExtensionGlob(const std::string& extension)
{
    std::string glob = "*";
    for (char c : extension) {
        if (c == '*' || c == '?' || c == '[')
            glob += std::string("[") + c + "]";
        else
            glob += c;
    }
    return glob;
}
