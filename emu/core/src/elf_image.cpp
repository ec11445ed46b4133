#include "emu/elf_image.h"

#include <fcntl.h>
#include <gelf.h>
#include <libelf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace emu {

namespace {

// A file descriptor, closed on scope exit.
class FileDescriptor {
  public:
    explicit FileDescriptor(const std::filesystem::path& path)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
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

struct ElfEnd {
    void operator()(Elf* elf) const { elf_end(elf); }
};

// An open file and the libelf handle over it. Both are members that release themselves, so
// that a constructor that throws half-way leaks neither.
class ElfFile {
  public:
    explicit ElfFile(const std::filesystem::path& path) : fd_(path) {
        if (fd_.get() < 0) {
            throw ElfError("cannot read " + path.string());
        }
        if (elf_version(EV_CURRENT) == EV_NONE) {
            throw ElfError("libelf is unusable");
        }
        elf_.reset(elf_begin(fd_.get(), ELF_C_READ, nullptr));
        if (elf_ == nullptr || elf_kind(elf_.get()) != ELF_K_ELF) {
            throw ElfError(path.string() + " is not an ELF file");
        }
    }
    [[nodiscard]] Elf* get() const { return elf_.get(); }

  private:
    FileDescriptor fd_;
    std::unique_ptr<Elf, ElfEnd> elf_;
};

void check_header(Elf* elf, const std::string& name) {
    GElf_Ehdr header;
    if (gelf_getehdr(elf, &header) == nullptr) {
        throw ElfError(name + " has no ELF header");
    }
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_machine != EM_ARM) {
        throw ElfError(name + " is not a 32-bit little-endian ARM image");
    }
}

std::vector<Segment> read_segments(Elf* elf, const std::string& name) {
    size_t count = 0;
    if (elf_getphdrnum(elf, &count) != 0) {
        throw ElfError(name + " has no program headers");
    }
    size_t file_size = 0;
    const char* raw = elf_rawfile(elf, &file_size);
    std::vector<Segment> segments;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr ph;
        if (gelf_getphdr(elf, static_cast<int>(i), &ph) == nullptr || ph.p_type != PT_LOAD ||
            ph.p_memsz == 0) {
            continue;
        }
        if (ph.p_offset + ph.p_filesz > file_size || ph.p_filesz > ph.p_memsz) {
            throw ElfError(name + " has a segment outside the file");
        }
        Segment seg{static_cast<uint32_t>(ph.p_paddr), std::vector<uint8_t>(ph.p_memsz, 0)};
        std::copy_n(raw + ph.p_offset, ph.p_filesz, seg.bytes.begin());
        segments.push_back(std::move(seg));
    }
    if (segments.empty()) {
        throw ElfError(name + " has nothing to load");
    }
    return segments;
}

int bind_rank(unsigned bind) {
    if (bind == STB_GLOBAL) {
        return 2;
    }
    return bind == STB_WEAK ? 1 : 0;
}

} // namespace

ElfImage ElfImage::load(const std::filesystem::path& path) {
    const ElfFile file(path);
    const std::string name = path.string();
    check_header(file.get(), name);
    ElfImage image;
    image.segments_ = read_segments(file.get(), name);

    Elf_Scn* section = nullptr;
    while ((section = elf_nextscn(file.get(), section)) != nullptr) {
        GElf_Shdr sh;
        if (gelf_getshdr(section, &sh) == nullptr || sh.sh_type != SHT_SYMTAB) {
            continue;
        }
        Elf_Data* data = elf_getdata(section, nullptr);
        const size_t n = sh.sh_entsize == 0 ? 0 : sh.sh_size / sh.sh_entsize;
        for (size_t i = 0; data != nullptr && i < n; ++i) {
            GElf_Sym sym;
            if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) {
                continue;
            }
            const int type = GELF_ST_TYPE(sym.st_info);
            if ((type != STT_FUNC && type != STT_OBJECT) || sym.st_shndx == SHN_UNDEF) {
                continue;
            }
            const char* sname = elf_strptr(file.get(), sh.sh_link, sym.st_name);
            if (sname == nullptr || *sname == '\0') {
                continue;
            }
            const bool function = type == STT_FUNC;
            const Symbol s{sname, static_cast<uint32_t>(sym.st_value) & (function ? ~1U : ~0U),
                           static_cast<uint32_t>(sym.st_size), function};
            image.by_name_.emplace(s.name, s);
            if (function) {
                // A strong global name wins over weak aliases and locals at the same address.
                const int rank = bind_rank(GELF_ST_BIND(sym.st_info));
                auto [it, inserted] = image.functions_.emplace(s.address, Ranked{s, rank});
                if (!inserted && rank > it->second.rank) {
                    it->second = Ranked{s, rank};
                }
            }
        }
    }
    return image;
}

std::optional<Symbol> ElfImage::symbol(std::string_view name) const {
    const auto it = by_name_.find(name);
    if (it == by_name_.end()) {
        return std::nullopt;
    }
    return it->second;
}

std::optional<Symbol> ElfImage::function_at(uint32_t address) const {
    auto it = functions_.upper_bound(address);
    if (it == functions_.begin()) {
        return std::nullopt;
    }
    --it;
    const Symbol& f = it->second.symbol;
    if (address >= f.address + std::max<uint32_t>(f.size, 2U)) {
        return std::nullopt;
    }
    return f;
}

std::string ElfImage::describe(uint32_t address) const {
    char buffer[32];
    const auto f = function_at(address);
    if (!f) {
        std::snprintf(buffer, sizeof buffer, "0x%08x", address);
        return buffer;
    }
    std::snprintf(buffer, sizeof buffer, "+0x%x", address - f->address);
    return f->name + buffer;
}

} // namespace emu
