// A firmware image read from an ELF file: the bytes to load and where, its sections and the
// symbols that name places and globals in it. The one reader of images for the emulator and the
// image checks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace elf {

// An ELF file that cannot be used as an image; the message is one line.
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A part of the memory map that an image may be loaded into.
struct Region {
    uint32_t base;
    uint32_t size;
};

// One PT_LOAD segment: its file bytes go to the load address; the rest of its memory size is
// zeros at the run address just past them (what start-up code copies or clears itself).
struct Segment {
    uint32_t load_address;
    uint32_t run_address;
    std::vector<uint8_t> bytes;
    uint32_t zero_size;
};

struct Section {
    std::string name;
    uint32_t address;
    uint32_t size;
    bool loaded;           // has contents in the file (not NOBITS)
    bool writable;         // lives in RAM
    uint32_t load_address; // where the contents sit in the file's load image
};

struct Symbol {
    std::string name;
    uint32_t value; // as the symbol table holds it: a function's Thumb bit set
    uint32_t size;
    bool function;
    bool weak;
    // Where the symbol lies in memory: a function without its Thumb bit.
    [[nodiscard]] uint32_t address() const { return function ? value & ~1U : value; }
};

class Image {
  public:
    // Reads a 32-bit little-endian ARM executable whose segments all lie within `memory`, and
    // that places no two of them on the same bytes; throws Error. Nothing is allocated for a
    // segment before it has passed these checks.
    static Image load(const std::filesystem::path& path, std::span<const Region> memory);
    // An image of `segments` alone (no sections, no symbols), as a HEX or binary file gives it,
    // checked as a file's segments are; `name` names it in the Error.
    static Image of_segments(std::vector<Segment> segments, std::span<const Region> memory,
                             const std::string& name);

    [[nodiscard]] const std::vector<Segment>& segments() const { return segments_; }
    [[nodiscard]] const std::vector<Section>& sections() const { return sections_; }
    [[nodiscard]] std::optional<Section> section(std::string_view name) const;
    [[nodiscard]] std::optional<Symbol> symbol(std::string_view name) const;
    [[nodiscard]] const std::map<std::string, Symbol, std::less<>>& symbols() const {
        return by_name_;
    }
    // The function containing `address`, or nullopt.
    [[nodiscard]] std::optional<Symbol> function_at(uint32_t address) const;
    // "name+0xoff" for an address inside a function, otherwise the address in hex.
    [[nodiscard]] std::string describe(uint32_t address) const;
    // The little-endian word the image places at a memory address (its sections' contents).
    [[nodiscard]] std::optional<uint32_t> word_at(uint32_t address) const;

  private:
    struct Ranked {
        Symbol symbol;
        int rank; // strong global 2, weak 1, local 0
    };
    struct Contents {
        uint32_t address;
        std::vector<uint8_t> bytes;
    };
    friend class Reader;

    std::vector<Segment> segments_;
    std::vector<Section> sections_;
    std::vector<Contents> contents_;
    std::map<std::string, Symbol, std::less<>> by_name_;
    std::map<std::string, int, std::less<>> name_ranks_;
    std::map<uint32_t, Ranked> functions_; // by start address
};

} // namespace elf
