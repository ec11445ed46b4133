/*
 * Builds a LineTable by walking the compilation units of an image's DWARF data, then its ELF
 * symbol tables. Each unit adds its line ranges and the functions found in its tree of entries;
 * the data regions come afterwards from the mapping symbols of the whole file. Those are sorted by
 * address before they become regions, and is_data depends on that order for its binary search. A
 * missing line table is an error, but a single row or function that lacks what is needed is just
 * left out.
 */
#include "elf/line_table.h"

#include "elf/image.h"
#include "file_descriptor.h"

#include <dwarf.h>
#include <elfutils/libdw.h>
#include <gelf.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

namespace elf {
namespace {

// Ends the libdw session, and with it the ELF handle that dwarf_getelf returns.
struct Closer {
    void operator()(Dwarf* dwarf) const { dwarf_end(dwarf); }
};

// Joins a relative name to the compilation directory and folds dot segments: "../src/a.c" in
// "/w/build" becomes "/w/src/a.c". This works on the text alone, so the source need not exist and
// symbolic links are not followed. Without a directory a relative name stays relative.
std::string absolute_source(const char* name, const char* comp_dir) {
    std::filesystem::path path(name);
    if (path.is_relative() && comp_dir != nullptr) {
        path = std::filesystem::path(comp_dir) / path;
    }
    return path.lexically_normal().string();
}

// The ranges of one compilation unit's line table.
void add_unit_lines(Dwarf_Die& unit, std::vector<LineRange>& ranges) {
    Dwarf_Lines* lines = nullptr;
    size_t count = 0;
    if (dwarf_getsrclines(&unit, &lines, &count) != 0) {
        return;
    }
    Dwarf_Attribute attribute;
    const char* comp_dir = dwarf_formstring(dwarf_attr(&unit, DW_AT_comp_dir, &attribute));
    // A row gives only where its code begins; the next row's address is its end. The last row
    // therefore yields no range of its own, and writing the bound as n + 1 keeps a count of 0 from
    // wrapping.
    for (size_t n = 0; n + 1 < count; ++n) {
        Dwarf_Line* line = dwarf_onesrcline(lines, n);
        Dwarf_Line* next = dwarf_onesrcline(lines, n + 1);
        bool ends = false;
        Dwarf_Addr begin = 0;
        Dwarf_Addr end = 0;
        int number = 0;
        if (dwarf_lineendsequence(line, &ends) != 0 || ends || dwarf_lineaddr(line, &begin) != 0 ||
            dwarf_lineaddr(next, &end) != 0 || dwarf_lineno(line, &number) != 0 || number <= 0 ||
            end <= begin) {
            continue;
        }
        const char* source = dwarf_linesrc(line, nullptr, nullptr);
        if (source == nullptr) {
            continue;
        }
        ranges.push_back({.begin = static_cast<uint32_t>(begin),
                          .end = static_cast<uint32_t>(end),
                          .file = absolute_source(source, comp_dir),
                          .line = static_cast<unsigned>(number)});
    }
}

// The functions with code among `die` and its siblings, and within namespaces and classes.
void add_functions(Dwarf_Die die, std::vector<FunctionDecl>& functions) {
    // The entry is taken by value, so stepping it to its next sibling in place leaves the caller's
    // copy alone. The loop ends when there is no further sibling or libdw reports an error.
    do {
        const int tag = dwarf_tag(&die);
        Dwarf_Addr low = 0;
        // An entry without a low address, such as a mere declaration, has no code to report and is
        // passed over.
        if (tag == DW_TAG_subprogram && dwarf_lowpc(&die, &low) == 0) {
            Dwarf_Attribute attribute;
            // The integrating lookup follows references to the abstract or declaring entry, where
            // a C++ function's out-of-line definition often leaves its names.
            const char* linkage =
                dwarf_formstring(dwarf_attr_integrate(&die, DW_AT_linkage_name, &attribute));
            const char* name = linkage != nullptr ? linkage : dwarf_diename(&die);
            if (name == nullptr) {
                name = dwarf_formstring(dwarf_attr_integrate(&die, DW_AT_name, &attribute));
            }
            const char* file = dwarf_decl_file(&die);
            int line = 0;
            if (name != nullptr && file != nullptr && dwarf_decl_line(&die, &line) == 0 &&
                line > 0) {
                functions.push_back({name, absolute_source(file, nullptr),
                                     static_cast<unsigned>(line), static_cast<uint32_t>(low)});
            }
        } else if (tag == DW_TAG_namespace || tag == DW_TAG_class_type ||
                   tag == DW_TAG_structure_type) {
            Dwarf_Die child;
            if (dwarf_child(&die, &child) == 0) {
                // Member functions and those in nested namespaces are children of these entries,
                // so they are reached only by descending.
                add_functions(child, functions);
            }
        }
    } while (dwarf_siblingof(&die, &die) == 0);
}

// One mapping symbol: where it takes effect, whether it starts data, and where its section ends,
// which bounds it when no other mark follows in that section.
struct Mapping {
    uint32_t address;
    bool data;
    uint32_t section_end;
};

// ARM's mapping symbols ($t, $a code; $d data), in address order.
std::vector<Mapping> mapping_symbols(Elf* file) {
    std::vector<Mapping> found;
    Elf_Scn* section = nullptr;
    while ((section = elf_nextscn(file, section)) != nullptr) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) == nullptr || header.sh_type != SHT_SYMTAB) {
            continue;
        }
        Elf_Data* symbols = elf_getdata(section, nullptr);
        const size_t count = header.sh_entsize == 0 ? 0 : header.sh_size / header.sh_entsize;
        for (size_t n = 0; symbols != nullptr && n < count; ++n) {
            GElf_Sym symbol;
            if (gelf_getsym(symbols, static_cast<int>(n), &symbol) == nullptr) {
                continue;
            }
            const char* name = elf_strptr(file, header.sh_link, symbol.st_name);
            if (name == nullptr || name[0] != '$' || std::strchr("tad", name[1]) == nullptr ||
                (name[2] != '\0' && name[2] != '.')) {
                continue;
            }
            GElf_Shdr home;
            // A symbol whose index names no real section, such as an absolute one, gets its own
            // address as the end, so data_regions makes no region of it.
            Elf_Scn* in = elf_getscn(file, symbol.st_shndx);
            const uint32_t end = in != nullptr && gelf_getshdr(in, &home) != nullptr
                                     ? static_cast<uint32_t>(home.sh_addr + home.sh_size)
                                     : static_cast<uint32_t>(symbol.st_value);
            found.push_back({static_cast<uint32_t>(symbol.st_value), name[1] == 'd', end});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Mapping& a, const Mapping& b) { return a.address < b.address; });
    return found;
}

std::vector<std::pair<uint32_t, uint32_t>> data_regions(Elf* file) {
    const std::vector<Mapping> marks = mapping_symbols(file);
    std::vector<std::pair<uint32_t, uint32_t>> regions;
    for (size_t n = 0; n < marks.size(); ++n) {
        if (!marks[n].data) {
            continue;
        }
        // Data lasts until the next mark or the end of its section, whichever comes first. A $d at
        // 0x120 followed by $t at 0x128 gives [0x120, 0x128); if the next mark lies in a later
        // section, the section's end stops it.
        const uint32_t end = n + 1 < marks.size()
                                 ? std::min(marks[n + 1].address, marks[n].section_end)
                                 : marks[n].section_end;
        if (end > marks[n].address) {
            regions.emplace_back(marks[n].address, end);
        }
    }
    return regions;
}

} // namespace

// The last region that starts at or below the address is the only one that can hold it. With
// [0x120, 0x128), 0x127 is data and 0x128 is not.
bool LineTable::is_data(uint32_t address) const {
    const auto after = std::upper_bound(
        data.begin(), data.end(), address,
        [](uint32_t at, const std::pair<uint32_t, uint32_t>& region) { return at < region.first; });
    return after != data.begin() && address < std::prev(after)->second;
}

LineTable read_line_table(const std::filesystem::path& file) {
    // Declared before the libdw handle so that it is closed after that handle has ended.
    const FileDescriptor handle(file);
    if (handle.get() < 0) {
        throw Error("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    const std::unique_ptr<Dwarf, Closer> dwarf(dwarf_begin(handle.get(), DWARF_C_READ));
    if (!dwarf) {
        throw Error(file.string() + " has no debug information (built without -g, or stripped)");
    }
    LineTable table;
    Dwarf_Off offset = 0;
    Dwarf_Off next = 0;
    size_t header = 0;
    while (dwarf_nextcu(dwarf.get(), offset, &next, &header, nullptr, nullptr, nullptr) == 0) {
        Dwarf_Die unit;
        Dwarf_Die first;
        // A unit's top entry lies just past its header, hence offset plus header size; next is
        // where the following unit starts.
        if (dwarf_offdie(dwarf.get(), offset + header, &unit) != nullptr) {
            add_unit_lines(unit, table.ranges);
            if (dwarf_child(&unit, &first) == 0) {
                add_functions(first, table.functions);
            }
        }
        offset = next;
    }
    if (table.ranges.empty()) {
        throw Error(file.string() + " has no line table (built without -g, or stripped)");
    }
    // The ELF handle belongs to dwarf, so the regions have to be read while dwarf is still alive.
    table.data = data_regions(dwarf_getelf(dwarf.get()));
    return table;
}

} // namespace elf
