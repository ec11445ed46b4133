// Where, when and why the firmware stopped for good, named as a person reads it: C++ names
// demangled, and the reason in front of the place where no function's own spin explains it.
#pragma once

#include "elf/image.h"
#include "trace/sink.h"

#include <cstdint>
#include <string>

namespace emu {

struct Halt {
    std::string function; // the function holding the place, or "" when no symbol covers it
    std::string location; // function+offset, or the address
    uint32_t pc;
    trace::Nanoseconds time;
    std::string reason; // "" for a spin that the function makes on purpose, else e.g. "lockup"

    // What the report and the log show: the function of a spin (or its location when no
    // symbol covers it), or the reason and the location, as in "lockup at main+0x4".
    [[nodiscard]] std::string name() const;
};

// The halt at `pc`, named from the image's symbols.
Halt make_halt(const elf::Image& image, uint32_t pc, trace::Nanoseconds time, std::string reason);

// A C++ symbol as written in the source; any other name as it is.
std::string demangle(const std::string& symbol);

} // namespace emu
