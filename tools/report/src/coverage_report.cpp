#include "tools/coverage_report.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <vector>

namespace tools {
namespace {

struct BranchCount {
    uint64_t runs;
    uint64_t taken;
};

struct FunctionCount {
    unsigned line;
    std::string name;
    uint64_t entered;
};

struct SourceFile {
    std::map<unsigned, uint64_t> lines; // line, the most any of its instructions ran
    std::map<unsigned, std::vector<BranchCount>> branches;
    std::vector<FunctionCount> functions;
};

using Sources = std::map<std::string, SourceFile>;

// A conditional branch counts as taken or not; an instruction of an IT block (a branch the
// compiler turned into conditional instructions) as its condition holding or failing. An IT
// block may go on into the next range (the next line's code): `in_it_block` carries over.
void add_range(const elf::LineRange& range, const elf::LineTable& lines,
               const emu::ExecutionCounts& counts, unsigned& in_it_block, SourceFile& source) {
    uint64_t& line = source.lines[range.line];
    for (uint32_t at = range.begin; at < range.end;) {
        if (lines.is_data(at)) { // a literal pool: no instruction
            at += 2U;
            continue;
        }
        line = std::max(line, counts.runs(at));
        if (in_it_block > 0) {
            --in_it_block;
            source.branches[range.line].push_back(
                {counts.runs(at) + counts.skipped(at), counts.runs(at)});
        } else if (counts.conditional_branch_at(at)) {
            source.branches[range.line].push_back({counts.runs(at), counts.taken(at)});
        }
        if (const unsigned block = counts.it_block_at(at); block > 0) {
            in_it_block = block;
        }
        at += counts.length_at(at);
    }
}

void add_functions(const elf::LineTable& lines, const emu::ExecutionCounts& counts,
                   Sources& sources) {
    for (const elf::FunctionDecl& function : lines.functions) {
        sources[function.file].functions.push_back(
            {function.line, function.name, counts.runs(function.address)});
    }
}

void write_functions(std::ostream& out, std::vector<FunctionCount>& functions) {
    std::sort(functions.begin(), functions.end(), [](const auto& a, const auto& b) {
        return a.line != b.line ? a.line < b.line : a.name < b.name;
    });
    for (const FunctionCount& function : functions) {
        out << "FN:" << function.line << ',' << function.name << '\n';
    }
    for (const FunctionCount& function : functions) {
        out << "FNDA:" << function.entered << ',' << function.name << '\n';
    }
    out << "FNF:" << functions.size() << '\n'
        << "FNH:"
        << std::count_if(functions.begin(), functions.end(),
                         [](const FunctionCount& f) { return f.entered > 0; })
        << '\n';
}

void write_branches(std::ostream& out, const SourceFile& source) {
    unsigned found = 0;
    unsigned hit = 0;
    for (const auto& [line, branches] : source.branches) {
        for (size_t block = 0; block < branches.size(); ++block) {
            const BranchCount& branch = branches[block];
            const uint64_t outcomes[2] = {branch.taken, branch.runs - branch.taken};
            for (unsigned outcome = 0; outcome < 2; ++outcome) {
                out << "BRDA:" << line << ',' << block << ',' << outcome << ',';
                if (branch.runs == 0) {
                    out << "-\n";
                } else {
                    out << outcomes[outcome] << '\n';
                }
                ++found;
                hit += outcomes[outcome] > 0 ? 1 : 0;
            }
        }
    }
    out << "BRF:" << found << '\n' << "BRH:" << hit << '\n';
}

void write_lines(std::ostream& out, const SourceFile& source) {
    unsigned hit = 0;
    for (const auto& [line, count] : source.lines) {
        out << "DA:" << line << ',' << count << '\n';
        hit += count > 0 ? 1 : 0;
    }
    out << "LF:" << source.lines.size() << '\n' << "LH:" << hit << '\n';
}

} // namespace

void write_lcov(std::ostream& out, const std::string& test_name, const elf::LineTable& lines,
                const emu::ExecutionCounts& counts) {
    Sources sources;
    unsigned in_it_block = 0;
    uint32_t last_end = 0;
    for (const elf::LineRange& range : lines.ranges) {
        if (range.begin != last_end) {
            in_it_block = 0; // another sequence of code
        }
        add_range(range, lines, counts, in_it_block, sources[range.file]);
        last_end = range.end;
    }
    add_functions(lines, counts, sources);
    for (auto& [file, source] : sources) {
        std::error_code unknown;
        if (!std::filesystem::is_regular_file(file, unknown)) {
            continue;
        }
        out << "TN:" << test_name << '\n' << "SF:" << file << '\n';
        write_functions(out, source.functions);
        write_branches(out, source);
        write_lines(out, source);
        out << "end_of_record\n";
    }
}

} // namespace tools
