// Which source line each instruction of an image comes from, from its DWARF line table (through
// libdw), the functions its debug information declares, and where its code holds data (the literal
// pools that ARM's `$d` mapping symbols mark), for reports that map what ran back to the sources.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace elf {

// The code in [begin, end) comes from `line` of `file` (an absolute path).
struct LineRange {
    uint32_t begin;
    uint32_t end;
    std::string file;
    unsigned line;
};

// A function as the debug information declares it: its symbol's name (the linkage name), the
// file and line it is declared at, and where its code begins.
struct FunctionDecl {
    std::string name;
    std::string file;
    unsigned line;
    uint32_t address;
};

struct LineTable {
    std::vector<LineRange> ranges; // in the table's order, line 0 left out
    std::vector<FunctionDecl> functions;
    std::vector<std::pair<uint32_t, uint32_t>> data; // [begin, end) of data within code

    // Whether `address` lies in data within code.
    [[nodiscard]] bool is_data(uint32_t address) const;
};

// The line table of the image at `file`; elf::Error when it has none or cannot be read.
LineTable read_line_table(const std::filesystem::path& file);

} // namespace elf
