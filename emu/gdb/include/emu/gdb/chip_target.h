// The emulated chip as a GDB server's target. The core runs in slices of emulated time, asking
// between them whether the debugger wants a halt; it stops at breakpoints (Z0 and Z1 alike: the
// emulator keeps both), watchpoints on SRAM, fault entries and the firmware's halt, and the run
// ends at its length. A reset puts a new board in place, through the function that builds it,
// with what the debugger wrote to flash kept, as a board keeps what a probe programmed.
#pragma once

#include "emu/chip.h"
#include "emu/gdb/debug_target.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace emu::gdb {

class ChipTarget final : public DebugTarget {
  public:
    // Builds the board anew, from reset, and gives its chip.
    using Rebuild = std::function<Chip&()>;

    // `no_reset`: why the board cannot be built anew (empty when it can).
    ChipTarget(Chip& chip, trace::Nanoseconds length, Rebuild rebuild, std::string no_reset = {})
        : chip_(&chip), length_(length), rebuild_(std::move(rebuild)),
          no_reset_(std::move(no_reset)) {}

    Stop resume(const Interrupted& interrupted) override;
    Stop step() override;
    [[nodiscard]] uint64_t read_register(int number) const override;
    void write_register(int number, uint64_t value) override;
    [[nodiscard]] bool read_memory(uint32_t address, std::span<uint8_t> out) const override;
    bool write_memory(uint32_t address, std::span<const uint8_t> bytes) override;
    bool insert_point(PointKind kind, uint32_t address, uint32_t length) override;
    bool remove_point(PointKind kind, uint32_t address, uint32_t length) override;
    std::string reset() override;
    [[nodiscard]] Clock clock() const override;
    // Flash (2 KiB erase pages) and its alias at 0, SRAM and SRAM2's alias, the registers.
    [[nodiscard]] std::vector<MemoryRegion> memory_map() const override;

    // Takes out every point the debugger left, so that the run can go on without it.
    void remove_all_points();
    [[nodiscard]] Chip& chip() { return *chip_; }

  private:
    struct Point {
        PointKind kind;
        uint32_t address;
        uint32_t length;
        bool operator==(const Point&) const = default;
    };

    Stop stop_of(const DebugStop& stop);
    bool place(const Point& point, bool insert);

    Chip* chip_;
    trace::Nanoseconds length_;
    Rebuild rebuild_;
    std::string no_reset_;
    std::vector<Point> points_;
    bool flash_written_ = false;
    bool ended_ = false;
};

} // namespace emu::gdb
