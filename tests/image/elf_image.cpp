#include "elf_image.h"

#include <fcntl.h>
#include <gelf.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>

namespace {

class FileDescriptor {
  public:
    explicit FileDescriptor(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY)) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&&) = delete;
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }

  private:
    int fd_;
};

struct ElfCloser {
    void operator()(Elf* elf) const { elf_end(elf); }
};

std::runtime_error failure(const std::filesystem::path& path, const std::string& what) {
    return std::runtime_error(path.string() + ": " + what);
}

std::vector<GElf_Phdr> load_segments(Elf* elf) {
    std::vector<GElf_Phdr> segments;
    size_t count = 0;
    elf_getphdrnum(elf, &count);
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr phdr;
        if (gelf_getphdr(elf, static_cast<int>(i), &phdr) != nullptr && phdr.p_type == PT_LOAD) {
            segments.push_back(phdr);
        }
    }
    return segments;
}

// The flash address of a section's contents: the physical address of the segment holding them.
uint32_t load_address(const GElf_Shdr& shdr, const std::vector<GElf_Phdr>& segments) {
    for (const GElf_Phdr& seg : segments) {
        if (shdr.sh_type != SHT_NOBITS && shdr.sh_offset >= seg.p_offset &&
            shdr.sh_offset < seg.p_offset + seg.p_filesz) {
            return static_cast<uint32_t>(seg.p_paddr + shdr.sh_offset - seg.p_offset);
        }
    }
    return static_cast<uint32_t>(shdr.sh_addr);
}

} // namespace

ElfImage::ElfImage(const std::filesystem::path& path) {
    if (elf_version(EV_CURRENT) == EV_NONE) {
        throw failure(path, "libelf is not usable");
    }
    const FileDescriptor fd(path);
    if (fd.get() < 0) {
        throw failure(path, "cannot open the image; build it with the target preset first");
    }
    const std::unique_ptr<Elf, ElfCloser> elf(elf_begin(fd.get(), ELF_C_READ, nullptr));
    size_t names = 0;
    if (!elf || elf_kind(elf.get()) != ELF_K_ELF || elf_getshdrstrndx(elf.get(), &names) != 0) {
        throw failure(path, "not an ELF file");
    }
    const std::vector<GElf_Phdr> segments = load_segments(elf.get());
    for (Elf_Scn* scn = elf_nextscn(elf.get(), nullptr); scn != nullptr;
         scn = elf_nextscn(elf.get(), scn)) {
        GElf_Shdr shdr;
        gelf_getshdr(scn, &shdr);
        if (shdr.sh_type == SHT_SYMTAB) {
            load_symbols(elf.get(), scn, shdr);
        } else if ((shdr.sh_flags & SHF_ALLOC) != 0 && shdr.sh_size != 0) {
            load_section(scn, shdr, elf_strptr(elf.get(), names, shdr.sh_name),
                         load_address(shdr, segments));
        }
    }
}

void ElfImage::load_symbols(Elf* elf, Elf_Scn* scn, const GElf_Shdr& shdr) {
    Elf_Data* data = elf_getdata(scn, nullptr);
    const size_t count = shdr.sh_size / shdr.sh_entsize;
    for (size_t k = 0; k < count; ++k) {
        GElf_Sym sym;
        gelf_getsym(data, static_cast<int>(k), &sym);
        const char* name = elf_strptr(elf, shdr.sh_link, sym.st_name);
        const int type = GELF_ST_TYPE(sym.st_info);
        if (name == nullptr || *name == '\0' || type == STT_SECTION || type == STT_FILE) {
            continue;
        }
        symbols_[name] =
            ElfSymbol{static_cast<uint32_t>(sym.st_value), static_cast<uint32_t>(sym.st_size),
                      GELF_ST_BIND(sym.st_info) == STB_WEAK, type == STT_FUNC};
    }
}

void ElfImage::load_section(Elf_Scn* scn, const GElf_Shdr& shdr, const char* name,
                            uint32_t load_addr) {
    const bool loaded = shdr.sh_type != SHT_NOBITS;
    sections_.push_back(ElfSection{name, static_cast<uint32_t>(shdr.sh_addr),
                                   static_cast<uint32_t>(shdr.sh_size), loaded,
                                   (shdr.sh_flags & SHF_WRITE) != 0, load_addr});
    if (loaded) {
        Elf_Data* data = elf_getdata(scn, nullptr);
        const auto* bytes = static_cast<const uint8_t*>(data->d_buf);
        contents_.push_back(
            {sections_.back().addr, std::vector<uint8_t>(bytes, bytes + data->d_size)});
    }
}

std::optional<ElfSection> ElfImage::section(const std::string& name) const {
    for (const ElfSection& s : sections_) {
        if (s.name == name) {
            return s;
        }
    }
    return std::nullopt;
}

std::optional<ElfSymbol> ElfImage::symbol(const std::string& name) const {
    const auto it = symbols_.find(name);
    if (it == symbols_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<uint32_t> ElfImage::word_at(uint32_t addr) const {
    for (const Contents& c : contents_) {
        if (addr >= c.addr && addr - c.addr + 4U <= c.bytes.size()) {
            const size_t at = addr - c.addr;
            uint32_t word = 0;
            for (size_t b = 0; b < 4U; ++b) {
                word |= static_cast<uint32_t>(c.bytes[at + b]) << (8U * b);
            }
            return word;
        }
    }
    return std::nullopt;
}
