// A core for the server's tests: 64 KiB of RAM at 0x20000000, a register file, the points
// inserted, and a run that ends as the test says.
#pragma once

#include "emu/gdb/debug_target.h"
#include "emu/gdb/target_description.h"

#include <array>
#include <cstring>
#include <vector>

namespace gdbtest {

using emu::gdb::PointKind;
using emu::gdb::Stop;

struct Point {
    PointKind kind;
    uint32_t address;
    uint32_t length;
    bool operator==(const Point&) const = default;
};

class FakeTarget final : public emu::gdb::DebugTarget {
  public:
    static constexpr uint32_t RAM_BASE = 0x20000000;
    static constexpr uint32_t RAM_SIZE = 0x10000;

    // A resume ends with `resume_stop`, or after `polls_before_halt` polls, with the poll's
    // answer when it says to halt.
    Stop resume_stop{Stop::Kind::Trap};
    int polls_before_halt = 0;
    int polls = 0;
    Stop step_stop{Stop::Kind::Trap};
    int resets = 0;
    std::vector<Point> points;
    std::array<uint64_t, emu::gdb::reg::COUNT> regs{};
    std::vector<uint8_t> ram = std::vector<uint8_t>(RAM_SIZE);

    Stop resume(const Interrupted& interrupted) override {
        for (; polls < polls_before_halt; ++polls) {
            if (interrupted()) {
                return Stop{Stop::Kind::Interrupted};
            }
        }
        return resume_stop;
    }
    Stop step() override { return step_stop; }
    [[nodiscard]] uint64_t read_register(int number) const override {
        return regs.at(static_cast<size_t>(number));
    }
    void write_register(int number, uint64_t value) override {
        regs.at(static_cast<size_t>(number)) = value;
    }
    [[nodiscard]] bool read_memory(uint32_t address, std::span<uint8_t> out) const override {
        if (!inside(address, out.size())) {
            return false;
        }
        std::memcpy(out.data(), ram.data() + (address - RAM_BASE), out.size());
        return true;
    }
    bool write_memory(uint32_t address, std::span<const uint8_t> bytes) override {
        if (!inside(address, bytes.size())) {
            return false;
        }
        std::memcpy(ram.data() + (address - RAM_BASE), bytes.data(), bytes.size());
        return true;
    }
    bool insert_point(PointKind kind, uint32_t address, uint32_t length) override {
        points.push_back({kind, address, length});
        return true;
    }
    bool remove_point(PointKind kind, uint32_t address, uint32_t length) override {
        const auto before = points.size();
        std::erase(points, Point{kind, address, length});
        return points.size() != before;
    }
    std::string reset() override {
        ++resets;
        return {};
    }
    [[nodiscard]] emu::gdb::Clock clock() const override { return {1'500'000'000, 80'000'000}; }
    [[nodiscard]] std::vector<emu::gdb::MemoryRegion> memory_map() const override {
        return {{.type = emu::gdb::MemoryRegion::Type::Ram, .start = RAM_BASE, .length = RAM_SIZE}};
    }

  private:
    static bool inside(uint32_t address, size_t size) {
        return address >= RAM_BASE && address - RAM_BASE <= RAM_SIZE &&
               size <= RAM_SIZE - (address - RAM_BASE);
    }
};

} // namespace gdbtest
