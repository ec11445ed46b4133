// Read access to the board image through libelf: its allocated sections, its symbols and the
// words it places in memory.
#pragma once

#include <gelf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct ElfSection {
    std::string name;
    uint32_t addr;
    uint32_t size;
    bool loaded;        // has contents in the file (not NOBITS)
    bool writable;      // lives in RAM
    uint32_t load_addr; // where the contents sit in flash
};

struct ElfSymbol {
    uint32_t value;
    uint32_t size;
    bool weak;
    bool function;
};

class ElfImage {
  public:
    // Reads the whole image; throws std::runtime_error when it is missing or unreadable.
    explicit ElfImage(const std::filesystem::path& path);

    [[nodiscard]] const std::vector<ElfSection>& sections() const { return sections_; }
    [[nodiscard]] std::optional<ElfSection> section(const std::string& name) const;
    [[nodiscard]] std::optional<ElfSymbol> symbol(const std::string& name) const;
    [[nodiscard]] const std::map<std::string, ElfSymbol>& symbols() const { return symbols_; }
    // The little-endian word the image holds at a memory address.
    [[nodiscard]] std::optional<uint32_t> word_at(uint32_t addr) const;

  private:
    void load_symbols(Elf* elf, Elf_Scn* scn, const GElf_Shdr& shdr);
    void load_section(Elf_Scn* scn, const GElf_Shdr& shdr, const char* name, uint32_t load_addr);

    struct Contents {
        uint32_t addr;
        std::vector<uint8_t> bytes;
    };

    std::vector<ElfSection> sections_;
    std::vector<Contents> contents_;
    std::map<std::string, ElfSymbol> symbols_;
};
