// What a run of the image executed, as an lcov tracefile (the format lcov and genhtml read):
// for each source file, each function with the times it was entered, each line with the most
// times any of its instructions ran, and each conditional branch (B<c>, CBZ, CBNZ) with the times
// it was taken and not taken, each instruction of an IT block with the times its condition held
// and failed ("-" for both when it was never reached). Sources that are not on this machine (the
// toolchain's libraries') are left out, so that genhtml finds every file it is given.
#pragma once

#include "elf/line_table.h"
#include "emu/execution_counts.h"

#include <ostream>
#include <string>

namespace tools {

void write_lcov(std::ostream& out, const std::string& test_name, const elf::LineTable& lines,
                const emu::ExecutionCounts& counts);

} // namespace tools
