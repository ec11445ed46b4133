// What a GDB server needs of the core it debugs: halt and resume, one instruction at a time,
// registers and memory, breakpoints and watchpoints, reset. The server knows only this, so that
// it can be tested on a fake core and serves any core that implements it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace emu::gdb {

// The kinds of the Z and z packets, in their numbering.
enum class PointKind : uint8_t { Software = 0, Hardware = 1, Write = 2, Read = 3, Access = 4 };

// Why the core stopped, as the server reports it.
struct Stop {
    enum class Kind : uint8_t {
        Trap,        // a breakpoint or a finished step
        Watchpoint,  // after an access to a watched range
        Interrupted, // the debugger asked for a halt
        Halted,      // the firmware stopped for good (a spin, an endless loop)
        Fault,       // a fault taken, or a lockup
        Undefined,   // an undefined instruction
        Exited,      // the run reached its end
    };
    Kind kind = Kind::Trap;
    PointKind watch = PointKind::Write; // for a watchpoint: which kind
    uint32_t address = 0;               // for a watchpoint: the watched address
    std::string message{};              // shown on the debugger's console, or ""
};

// A span of the target's memory as the debugger is told of it: writable RAM (and registers),
// read-only memory, or flash, which a debugger's load erases and writes block by block.
struct MemoryRegion {
    enum class Type : uint8_t { Ram, Rom, Flash };
    Type type;
    uint32_t start;
    uint32_t length;
    uint32_t block = 0; // of flash: the size of an erase block
};

// Emulated time and the core clock in force, for `monitor time`.
struct Clock {
    int64_t time_ns;
    uint32_t core_hz;
};

class DebugTarget {
  public:
    // Asked between slices of a run: true to halt.
    using Interrupted = std::function<bool()>;

    DebugTarget() = default;
    DebugTarget(const DebugTarget&) = delete;
    DebugTarget& operator=(const DebugTarget&) = delete;
    DebugTarget(DebugTarget&&) = delete;
    DebugTarget& operator=(DebugTarget&&) = delete;
    virtual ~DebugTarget() = default;

    // Runs until a stop; asks `interrupted` between slices of the run.
    virtual Stop resume(const Interrupted& interrupted) = 0;
    // Executes one instruction (or enters a pending exception) and stops.
    virtual Stop step() = 0;

    // The register numbered as in the target description, in its low bytes.
    [[nodiscard]] virtual uint64_t read_register(int number) const = 0;
    virtual void write_register(int number, uint64_t value) = 0;
    // False when some byte of the span cannot be read or written.
    [[nodiscard]] virtual bool read_memory(uint32_t address, std::span<uint8_t> out) const = 0;
    virtual bool write_memory(uint32_t address, std::span<const uint8_t> bytes) = 0;

    // False when the target cannot keep such a point.
    virtual bool insert_point(PointKind kind, uint32_t address, uint32_t length) = 0;
    virtual bool remove_point(PointKind kind, uint32_t address, uint32_t length) = 0;

    // Back to the reset state, halted at the reset vector: empty, or why it cannot be.
    virtual std::string reset() = 0;
    [[nodiscard]] virtual Clock clock() const = 0;
    // Every span the debugger may read, in ascending order.
    [[nodiscard]] virtual std::vector<MemoryRegion> memory_map() const = 0;
};

} // namespace emu::gdb
