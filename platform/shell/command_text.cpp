// Command texts as Explorer reads them: the program and its arguments, split by the Windows rules.
#include "layer/shell/shell_keys.h"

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
