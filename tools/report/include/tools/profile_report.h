// The image's cycles by call stack (emu/call_stacks.h) as the usual profile viewers read them:
// collapsed stacks (one line a stack, its frames outermost first joined by ';', then its
// cycles: the input of flamegraph.pl and speedscope) or a speedscope file (JSON, one sampled
// profile in cycles). Frames are the image's functions, demangled; an exception's stacks begin
// with its handler.
#pragma once

#include "elf/image.h"
#include "emu/call_stacks.h"

#include <filesystem>
#include <ostream>
#include <string>

namespace tools {

void write_collapsed(std::ostream& out, const emu::CallStacks& stacks, const elf::Image& image);
void write_speedscope(std::ostream& out, const emu::CallStacks& stacks, const elf::Image& image,
                      const std::string& name);
// The summary's line of a profiled run: how busy the core was outside its waits, over `cycles`
// in all of which it waited `waited`, as a share and in MHz of `core_hz` (its headroom), and the
// longest time an exception waited from pending to its handler.
struct ProfileFigures {
    uint64_t cycles;
    uint64_t waited;
    uint32_t core_hz;
    int longest_waiter; // the exception's number, 0 for none
    uint64_t longest_wait_ns;
};
std::string profile_line(const ProfileFigures& figures);

// Speedscope for a file named *.json, collapsed stacks for any other.
void write_profile(std::ostream& out, const std::filesystem::path& file,
                   const emu::CallStacks& stacks, const elf::Image& image, const std::string& name);

} // namespace tools
