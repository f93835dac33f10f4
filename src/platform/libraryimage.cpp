#include "platform/libraryimage.h"

#include <QFile>

#include <cstring>
#include <elf.h>

namespace {

// first + count * each <= size, without overflow.
bool fits(quint64 first, quint64 count, quint64 each, quint64 size)
{
    if (first > size)
        return false;
    return each == 0 || count <= (size - first) / each;
}

template<typename Header, typename ProgramHeader> bool imageIsComplete(QFile &file, quint64 size)
{
    Header header;
    if (file.read(reinterpret_cast<char *>(&header), sizeof header) != qint64(sizeof header))
        return false;
    if (header.e_type != ET_DYN)
        return false;
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ProgramHeader)
        || !fits(header.e_phoff, header.e_phnum, header.e_phentsize, size))
        return false;
    if (header.e_shnum > 0 && !fits(header.e_shoff, header.e_shnum, header.e_shentsize, size))
        return false;
    if (!file.seek(qint64(header.e_phoff)))
        return false;
    for (int i = 0; i < header.e_phnum; ++i) {
        ProgramHeader segment;
        if (file.read(reinterpret_cast<char *>(&segment), sizeof segment) != qint64(sizeof segment))
            return false;
        if (segment.p_filesz > 0 && !fits(segment.p_offset, 1, segment.p_filesz, size))
            return false;
    }
    return true;
}

} // namespace

bool libraryImageIsComplete(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const quint64 size = quint64(file.size());
    unsigned char ident[EI_NIDENT];
    if (file.read(reinterpret_cast<char *>(ident), EI_NIDENT) != EI_NIDENT
        || std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return false;
    if (!file.seek(0))
        return false;
    switch (ident[EI_CLASS]) {
    case ELFCLASS64:
        return imageIsComplete<Elf64_Ehdr, Elf64_Phdr>(file, size);
    case ELFCLASS32:
        return imageIsComplete<Elf32_Ehdr, Elf32_Phdr>(file, size);
    default:
        return false;
    }
}
