#include "elf/image.h"

#include "address_text.h"
#include "file_descriptor.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace elf {

namespace {

struct ElfEnd {
    void operator()(Elf* elf) const { elf_end(elf); }
};

// An open file and the libelf handle over it. Both are members that release themselves, so
// that a constructor that throws half-way leaks neither.
class ElfFile {
  public:
    explicit ElfFile(const std::filesystem::path& path) : fd_(path) {
        if (fd_.get() < 0) {
            throw Error("cannot read " + path.string());
        }
        if (elf_version(EV_CURRENT) == EV_NONE) {
            throw Error("libelf is unusable");
        }
        elf_.reset(elf_begin(fd_.get(), ELF_C_READ, nullptr));
        if (elf_ == nullptr || elf_kind(elf_.get()) != ELF_K_ELF) {
            throw Error(path.string() + " is not an ELF file");
        }
    }
    [[nodiscard]] Elf* get() const { return elf_.get(); }

  private:
    FileDescriptor fd_;
    std::unique_ptr<Elf, ElfEnd> elf_;
};

// A span of addresses, wide enough that no end overflows.
struct Range {
    uint64_t begin;
    uint64_t end;
};

bool inside(const Range& range, std::span<const Region> memory) {
    return std::any_of(memory.begin(), memory.end(), [&range](const Region& region) {
        return range.begin >= region.base && range.end <= uint64_t{region.base} + region.size;
    });
}

int bind_rank(unsigned bind) {
    if (bind == STB_GLOBAL) {
        return 2;
    }
    return bind == STB_WEAK ? 1 : 0;
}

} // namespace

// Fills an Image from an open file, checking every place before it takes any memory for it.
class Reader {
  public:
    Reader(const ElfFile& file, std::string name, std::span<const Region> memory)
        : elf_(file.get()), name_(std::move(name)), memory_(memory) {}

    Image read() {
        check_header();
        read_segments();
        read_sections();
        return std::move(image_);
    }

  private:
    void check_header() const {
        GElf_Ehdr header;
        if (gelf_getehdr(elf_, &header) == nullptr) {
            throw Error(name_ + " has no ELF header");
        }
        if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
            header.e_machine != EM_ARM) {
            throw Error(name_ + " is not a 32-bit little-endian ARM image");
        }
    }

    [[nodiscard]] std::vector<GElf_Phdr> loadable() const {
        size_t count = 0;
        if (elf_getphdrnum(elf_, &count) != 0) {
            throw Error(name_ + " has no program headers");
        }
        std::vector<GElf_Phdr> found;
        for (size_t i = 0; i < count; ++i) {
            GElf_Phdr ph;
            if (gelf_getphdr(elf_, static_cast<int>(i), &ph) != nullptr && ph.p_type == PT_LOAD &&
                ph.p_memsz != 0) {
                found.push_back(ph);
            }
        }
        if (found.empty()) {
            throw Error(name_ + " has nothing to load");
        }
        return found;
    }

    // The file bytes of a segment at its load address and its zeros at its run address must
    // lie in memory, within the file, and on no other segment's bytes.
    void check_places(const std::vector<GElf_Phdr>& segments, size_t file_size) const {
        std::vector<Range> placed;
        for (const GElf_Phdr& ph : segments) {
            if (ph.p_filesz > ph.p_memsz || ph.p_offset > file_size ||
                ph.p_filesz > file_size - ph.p_offset) {
                throw Error(name_ + ": the segment at " + hex(ph.p_paddr) +
                            " lies outside the file");
            }
            const Range load{ph.p_paddr, ph.p_paddr + ph.p_filesz};
            const Range zeros{ph.p_vaddr + ph.p_filesz, ph.p_vaddr + ph.p_memsz};
            for (const Range& range : {load, zeros}) {
                if (range.begin == range.end) {
                    continue;
                }
                if (!inside(range, memory_)) {
                    throw Error(name_ + ": the segment at " + hex(range.begin) + " (" +
                                std::to_string(range.end - range.begin) +
                                " bytes) lies outside memory");
                }
                placed.push_back(range);
            }
        }
        std::sort(placed.begin(), placed.end(),
                  [](const Range& a, const Range& b) { return a.begin < b.begin; });
        for (size_t i = 1; i < placed.size(); ++i) {
            if (placed[i].begin < placed[i - 1].end) {
                throw Error(name_ + ": segments overlap at " + hex(placed[i].begin));
            }
        }
    }

    void read_segments() {
        const std::vector<GElf_Phdr> segments = loadable();
        size_t file_size = 0;
        const char* raw = elf_rawfile(elf_, &file_size);
        check_places(segments, file_size);
        for (const GElf_Phdr& ph : segments) {
            const auto* first = reinterpret_cast<const uint8_t*>(raw + ph.p_offset);
            image_.segments_.push_back({static_cast<uint32_t>(ph.p_paddr),
                                        static_cast<uint32_t>(ph.p_vaddr),
                                        std::vector<uint8_t>(first, first + ph.p_filesz),
                                        static_cast<uint32_t>(ph.p_memsz - ph.p_filesz)});
        }
        file_segments_ = segments;
    }

    // The load address of a section's contents: where the segment that holds them is loaded.
    [[nodiscard]] uint32_t load_address(const GElf_Shdr& sh) const {
        for (const GElf_Phdr& seg : file_segments_) {
            if (sh.sh_type != SHT_NOBITS && sh.sh_offset >= seg.p_offset &&
                sh.sh_offset < seg.p_offset + seg.p_filesz) {
                return static_cast<uint32_t>(seg.p_paddr + sh.sh_offset - seg.p_offset);
            }
        }
        return static_cast<uint32_t>(sh.sh_addr);
    }

    void read_sections() {
        size_t names = 0;
        if (elf_getshdrstrndx(elf_, &names) != 0) {
            throw Error(name_ + " has no section names");
        }
        for (Elf_Scn* scn = elf_nextscn(elf_, nullptr); scn != nullptr;
             scn = elf_nextscn(elf_, scn)) {
            GElf_Shdr sh;
            if (gelf_getshdr(scn, &sh) == nullptr) {
                continue;
            }
            if (sh.sh_type == SHT_SYMTAB) {
                read_symbols(scn, sh);
            } else if ((sh.sh_flags & SHF_ALLOC) != 0 && sh.sh_size != 0) {
                const char* name = elf_strptr(elf_, names, sh.sh_name);
                read_section(scn, sh, name == nullptr ? "" : name);
            }
        }
    }

    void read_section(Elf_Scn* scn, const GElf_Shdr& sh, const char* name) {
        const bool loaded = sh.sh_type != SHT_NOBITS;
        image_.sections_.push_back({name, static_cast<uint32_t>(sh.sh_addr),
                                    static_cast<uint32_t>(sh.sh_size), loaded,
                                    (sh.sh_flags & SHF_WRITE) != 0, load_address(sh)});
        Elf_Data* data = loaded ? elf_getdata(scn, nullptr) : nullptr;
        if (data != nullptr && data->d_buf != nullptr) {
            const auto* bytes = static_cast<const uint8_t*>(data->d_buf);
            image_.contents_.push_back({static_cast<uint32_t>(sh.sh_addr),
                                        std::vector<uint8_t>(bytes, bytes + data->d_size)});
        }
    }

    void read_symbols(Elf_Scn* scn, const GElf_Shdr& sh) {
        Elf_Data* data = elf_getdata(scn, nullptr);
        const size_t count = sh.sh_entsize == 0 ? 0 : sh.sh_size / sh.sh_entsize;
        for (size_t i = 0; data != nullptr && i < count; ++i) {
            GElf_Sym sym;
            if (gelf_getsym(data, static_cast<int>(i), &sym) == nullptr) {
                continue;
            }
            const int type = GELF_ST_TYPE(sym.st_info);
            const char* name = elf_strptr(elf_, sh.sh_link, sym.st_name);
            if (name == nullptr || *name == '\0' || type == STT_SECTION || type == STT_FILE) {
                continue;
            }
            const Symbol symbol{name, static_cast<uint32_t>(sym.st_value),
                                static_cast<uint32_t>(sym.st_size), type == STT_FUNC,
                                GELF_ST_BIND(sym.st_info) == STB_WEAK};
            add(symbol, bind_rank(GELF_ST_BIND(sym.st_info)), sym.st_shndx != SHN_UNDEF);
        }
    }

    // A strong global wins over weak aliases and locals, by name and at a function's address.
    void add(const Symbol& symbol, int rank, bool defined) {
        const auto [it, inserted] = image_.name_ranks_.emplace(symbol.name, rank);
        if (inserted || rank > it->second) {
            it->second = rank;
            image_.by_name_.insert_or_assign(symbol.name, symbol);
        }
        if (!symbol.function || !defined) {
            return;
        }
        auto [at, placed] =
            image_.functions_.emplace(symbol.address(), Image::Ranked{symbol, rank});
        if (!placed && rank > at->second.rank) {
            at->second = Image::Ranked{symbol, rank};
        }
    }

    Elf* elf_;
    std::string name_;
    std::span<const Region> memory_;
    std::vector<GElf_Phdr> file_segments_;
    Image image_;
};

Image Image::load(const std::filesystem::path& path, std::span<const Region> memory) {
    const ElfFile file(path);
    return Reader(file, path.string(), memory).read();
}

Image Image::of_segments(std::vector<Segment> segments, std::span<const Region> memory,
                         const std::string& name) {
    if (segments.empty()) {
        throw Error(name + " has nothing to load");
    }
    std::sort(segments.begin(), segments.end(),
              [](const Segment& a, const Segment& b) { return a.load_address < b.load_address; });
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const Range range{s.load_address, uint64_t{s.load_address} + s.bytes.size()};
        if (!inside(range, memory)) {
            throw Error(name + ": the bytes at " + hex(range.begin) + " (" +
                        std::to_string(s.bytes.size()) + " bytes) lie outside memory");
        }
        if (i > 0 &&
            range.begin < uint64_t{segments[i - 1].load_address} + segments[i - 1].bytes.size()) {
            throw Error(name + ": bytes overlap at " + hex(range.begin));
        }
    }
    Image image;
    for (const Segment& s : segments) {
        image.contents_.push_back({s.load_address, s.bytes});
    }
    image.segments_ = std::move(segments);
    return image;
}

std::optional<Section> Image::section(std::string_view name) const {
    const auto it = std::find_if(sections_.begin(), sections_.end(),
                                 [name](const Section& s) { return s.name == name; });
    return it == sections_.end() ? std::nullopt : std::optional<Section>(*it);
}

std::optional<Symbol> Image::symbol(std::string_view name) const {
    const auto it = by_name_.find(name);
    return it == by_name_.end() ? std::nullopt : std::optional<Symbol>(it->second);
}

std::optional<Symbol> Image::function_at(uint32_t address) const {
    auto it = functions_.upper_bound(address);
    if (it == functions_.begin()) {
        return std::nullopt;
    }
    --it;
    const Symbol& f = it->second.symbol;
    if (address - f.address() >= std::max<uint32_t>(f.size, 2U)) {
        return std::nullopt;
    }
    return f;
}

std::string Image::describe(uint32_t address) const {
    const auto f = function_at(address);
    if (!f) {
        return hex(address);
    }
    std::array<char, 16> offset{};
    std::snprintf(offset.data(), offset.size(), "+0x%x", address - f->address());
    return f->name + offset.data();
}

std::optional<uint32_t> Image::word_at(uint32_t address) const {
    for (const Contents& c : contents_) {
        // In size_t, so that an address just below 4 GiB cannot wrap round into the section.
        const size_t at = size_t{address} - c.address;
        if (address >= c.address && at + 4U <= c.bytes.size()) {
            uint32_t word = 0;
            for (size_t b = 0; b < 4U; ++b) {
                word |= static_cast<uint32_t>(c.bytes[at + b]) << (8U * b);
            }
            return word;
        }
    }
    return std::nullopt;
}

} // namespace elf
