// Reads the icon block from a program file of this platform (ELF): the section "parcella_icons",
// which the resource converter fills with "PICO", the number of groups, each group's id, offset and
// size (32-bit little-endian), and the groups' .ico files in ascending order of their ids.
#include "program_icons.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const char* const ICON_SECTION = "parcella_icons";
// These limits bound what a file's own size fields can make the reader allocate: at most 4096
// section headers, 1 MiB of section names and 16 MiB of icons.
const size_t MAX_SECTIONS = 4096;
const size_t MAX_NAMES = 1 << 20;
const size_t MAX_BLOCK = 16 << 20;

// Owns the descriptor, so that every return of ReadProgramIcon closes it; -1 means none is open.
struct ProgramFile {
    int fd = -1;
    ~ProgramFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// Fills the whole buffer or fails: pread may return fewer bytes than asked, so the loop goes on
// from there, and the end of the file before size bytes counts as failure. A size of 0 succeeds.
bool ReadAt(int fd, uint64_t offset, void* buffer, size_t size)
{
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
        if (got <= 0)
            return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

uint32_t Little32(const std::string& block, size_t at)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(block.data()) + at;
    // The top byte is widened to unsigned before its shift: as an int, a value of 0x80 or more
    // would reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The section's bytes; false when the file is no ELF program of this platform or lacks it.
bool ReadIconSection(int fd, std::string* block)
{
    ElfW(Ehdr) header;
    // The class must match this build's pointer size and the entry size its Shdr, since both are
    // read straight into ElfW structures.
    if (!ReadAt(fd, 0, &header, sizeof header) || memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
        header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0 ||
        header.e_shnum > MAX_SECTIONS || header.e_shstrndx >= header.e_shnum)
        return false;
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!ReadAt(fd, header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr))))
        return false;
    const ElfW(Shdr)& namesSection = sections[header.e_shstrndx];
    if (namesSection.sh_size == 0 || namesSection.sh_size > MAX_NAMES)
        return false;
    std::string names(namesSection.sh_size, '\0');
    if (!ReadAt(fd, namesSection.sh_offset, names.data(), names.size()))
        return false;
    for (const ElfW(Shdr) & section : sections) {
        // The length includes the closing zero, so 15 bytes are compared and a longer name that
        // merely begins with "parcella_icons" does not match.
        if (section.sh_name >= names.size() ||
            names.compare(section.sh_name, strlen(ICON_SECTION) + 1, ICON_SECTION, strlen(ICON_SECTION) + 1) != 0)
            continue;
        // Only PROGBITS is accepted: a NOBITS section has a size but no bytes in the file.
        if (section.sh_type != SHT_PROGBITS || section.sh_size > MAX_BLOCK)
            return false;
        block->assign(section.sh_size, '\0');
        return ReadAt(fd, section.sh_offset, block->data(), block->size());
    }
    return false;
}

}  // namespace

bool ReadProgramIcon(const std::string& programPath, int index, std::string* ico, std::string* problem)
{
    ProgramFile file;
    // O_NONBLOCK keeps a FIFO from holding the open until a writer comes; the S_ISREG test then
    // refuses it.
    file.fd = open(programPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info;
    if (file.fd < 0 || fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        *problem = "cannot read " + programPath;
        return false;
    }
    std::string block;
    if (!ReadIconSection(file.fd, &block) || block.size() < 8 || block.compare(0, 4, "PICO") != 0) {
        *problem = programPath + " is no program of this system with icons";
        return false;
    }
    uint32_t count = Little32(block, 4);
    // Dividing avoids a product that could overflow: a block of 44 bytes has room for (44 - 8) /
    // 12 = 3 entries.
    if (count > (block.size() - 8) / 12) {
        *problem = "the icons of " + programPath + " are damaged";
        return false;
    }
    for (uint32_t group = 0; group < count; ++group) {
        size_t entry = 8 + 12 * static_cast<size_t>(group);
        int32_t id = static_cast<int32_t>(Little32(block, entry));
        uint32_t offset = Little32(block, entry + 4);
        uint32_t size = Little32(block, entry + 8);
        // Index 0 takes the first entry, -5 the one with id 5. Widening before the negation keeps
        // the lowest int from overflowing.
        if (index >= 0 ? group != static_cast<uint32_t>(index) : id != -static_cast<int64_t>(index))
            continue;
        // Offsets count from the block's start, header included. Subtracting, once offset is known
        // to fit, avoids a 32-bit sum that could wrap.
        if (offset > block.size() || size > block.size() - offset) {
            *problem = "the icons of " + programPath + " are damaged";
            return false;
        }
        ico->assign(block, offset, size);
        return true;
    }
    *problem = programPath + " has no icon " + std::to_string(index);
    return false;
}
