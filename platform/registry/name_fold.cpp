// Registry names compare without regard to case: ASCII letters and the Windows-1252 letters
// with accents, plus the three pairs Š/š, Œ/œ, Ž/ž and Ÿ/ÿ outside the Latin-1 range.
#include "layer/registry/registry_store.h"

namespace {

unsigned char FoldByte(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<unsigned char>(c + 0x20);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<unsigned char>(c + 0x20);
    switch (c) {
    case 0x8A:
        return 0x9A;
    case 0x8C:
        return 0x9C;
    case 0x8E:
        return 0x9E;
    case 0x9F:
        return 0xFF;
    default:
        return c;
    }
}

}  // namespace

std::string FoldName(const char* name)
{
    std::string folded;
    if (name == nullptr)
        return folded;
    for (const char* p = name; *p != '\0'; ++p)
        folded.push_back(static_cast<char>(FoldByte(static_cast<unsigned char>(*p))));
    return folded;
}
