// The icon location that DefaultIcon holds: "FILE,INDEX", the file possibly in double quotes.
#include <cstdlib>

#include "layer/shell/shell_keys.h"

namespace {

// An optional minus and one to nine digits: an index that fits an int.
bool IsIndex(const std::string& text)
{
    size_t digits = text.empty() || text[0] != '-' ? 0 : 1;
    if (text.size() <= digits || text.size() - digits > 9)
        return false;
    return text.find_first_not_of("0123456789", digits) == std::string::npos;
}

}  // namespace

void ParseIconLocation(const std::string& text, std::string* file, int* index)
{
    *file = text;
    *index = 0;
    size_t comma = text.rfind(',');
    if (comma != std::string::npos) {
        std::string tail = text.substr(comma + 1);
        tail.erase(0, tail.find_first_not_of(' '));
        if (IsIndex(tail)) {
            *file = text.substr(0, comma);
            *index = atoi(tail.c_str());
        }
    }
    if (file->size() >= 2 && file->front() == '"' && file->back() == '"')
        *file = file->substr(1, file->size() - 2);
}
