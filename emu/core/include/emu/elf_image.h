// A firmware image read from an ELF file: the bytes to load and the symbols that name places
// and globals in it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace emu {

// An ELF file that cannot be used as an image; the message is one line.
class ElfError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One PT_LOAD segment, placed at its physical (load) address; bytes past the file image up to
// the memory size are zero.
struct Segment {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

struct Symbol {
    std::string name;
    uint32_t address; // Thumb bit cleared for functions
    uint32_t size;
    bool function;
};

class ElfImage {
  public:
    // Reads a 32-bit little-endian ARM executable; throws ElfError.
    static ElfImage load(const std::filesystem::path& path);

    [[nodiscard]] const std::vector<Segment>& segments() const { return segments_; }
    [[nodiscard]] std::optional<Symbol> symbol(std::string_view name) const;
    // The function containing `address`, or nullopt.
    [[nodiscard]] std::optional<Symbol> function_at(uint32_t address) const;
    // "name+0xoff" for an address inside a function, otherwise the address in hex.
    [[nodiscard]] std::string describe(uint32_t address) const;

  private:
    std::vector<Segment> segments_;
    std::map<std::string, Symbol, std::less<>> by_name_;
    struct Ranked {
        Symbol symbol;
        int rank; // strong global 2, weak 1, local 0
    };
    std::map<uint32_t, Ranked> functions_; // by start address
};

} // namespace emu
