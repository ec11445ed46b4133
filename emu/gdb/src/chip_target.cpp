#include "emu/gdb/chip_target.h"

#include "emu/cpu.h"
#include "emu/gdb/target_description.h"
#include "emu/memory_map.h"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace emu::gdb {
namespace {

// How much emulated time runs between two looks for the debugger's halt request: a slice ends
// the delays done many ticks at once, and at the slowest (skipping off) it takes some 25 ms.
constexpr trace::Nanoseconds SLICE = 100'000'000;
constexpr uint32_t CFSR = 0xE000ED28U;
constexpr uint32_t CFSR_UNDEFINSTR = 1U << 16;
constexpr int FPU_WORDS_PER_D = 2;
constexpr uint32_t FLASH_PAGE = 2048; // the erase page of the STM32L452's flash
// The engine reads xPSR as MRS does, with EPSR as zero; the core runs Thumb code only.

// The engine's id of a 32-bit register of the description; -1 for the d registers.
int engine_id(int number) {
    if (number >= reg::R0 && number <= reg::PC) {
        static constexpr std::array<int, 16> CORE{
            UC_ARM_REG_R0,  UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,
            UC_ARM_REG_R4,  UC_ARM_REG_R5, UC_ARM_REG_R6,  UC_ARM_REG_R7,
            UC_ARM_REG_R8,  UC_ARM_REG_R9, UC_ARM_REG_R10, UC_ARM_REG_R11,
            UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR,  UC_ARM_REG_PC};
        return CORE.at(static_cast<size_t>(number));
    }
    switch (number) {
    case reg::XPSR:
        return UC_ARM_REG_XPSR;
    case reg::MSP:
        return UC_ARM_REG_MSP;
    case reg::PSP:
        return UC_ARM_REG_PSP;
    case reg::PRIMASK:
        return UC_ARM_REG_PRIMASK;
    case reg::BASEPRI:
        return UC_ARM_REG_BASEPRI;
    case reg::FAULTMASK:
        return UC_ARM_REG_FAULTMASK;
    case reg::CONTROL:
        return UC_ARM_REG_CONTROL;
    case reg::FPSCR:
        return UC_ARM_REG_FPSCR;
    default:
        return -1;
    }
}

// The single-precision registers behind d`n`: s(2n) is its low word.
int low_single(int number) {
    return UC_ARM_REG_S0 + FPU_WORDS_PER_D * (number - reg::D0);
}

const char* fault_name(int exception) {
    switch (exception) {
    case exc::HARD_FAULT:
        return "HardFault";
    case exc::MEM_MANAGE:
        return "MemManage";
    case exc::BUS_FAULT:
        return "BusFault";
    default:
        return "UsageFault";
    }
}

} // namespace

Stop ChipTarget::resume(const Interrupted& interrupted) {
    while (!ended_) {
        const trace::Nanoseconds until = std::min(chip_->now() + SLICE, length_);
        const DebugStop stop = chip_->debug_run(until);
        if (stop.kind != DebugStop::Kind::Time || chip_->now() >= length_) {
            return stop_of(stop);
        }
        if (interrupted()) {
            return Stop{Stop::Kind::Interrupted};
        }
    }
    return Stop{Stop::Kind::Exited};
}

Stop ChipTarget::step() {
    if (ended_) {
        return Stop{Stop::Kind::Exited};
    }
    return stop_of(chip_->debug_step(length_));
}

Stop ChipTarget::stop_of(const DebugStop& stop) {
    switch (stop.kind) {
    case DebugStop::Kind::Time:
        if (chip_->now() >= length_) {
            ended_ = true;
            return Stop{Stop::Kind::Exited};
        }
        return Stop{Stop::Kind::Trap};
    case DebugStop::Kind::Breakpoint:
        return Stop{Stop::Kind::Trap};
    case DebugStop::Kind::Watchpoint: {
        const PointKind kind = stop.watch.kind == WatchKind::Read    ? PointKind::Read
                               : stop.watch.kind == WatchKind::Write ? PointKind::Write
                                                                     : PointKind::Access;
        return Stop{Stop::Kind::Watchpoint, kind, stop.watch.address};
    }
    case DebugStop::Kind::Fault: {
        std::array<uint8_t, 4> bytes{};
        const bool known = chip_->debug_read(CFSR, bytes);
        uint32_t cfsr = 0;
        if (known) {
            std::memcpy(&cfsr, bytes.data(), sizeof cfsr); // little-endian, as the core's
        }
        const auto kind = (cfsr & CFSR_UNDEFINSTR) != 0 ? Stop::Kind::Undefined : Stop::Kind::Fault;
        return Stop{kind, PointKind::Write, 0,
                    fmt::format("{} entered (CFSR 0x{:08x})", fault_name(stop.exception), cfsr)};
    }
    case DebugStop::Kind::Halt:
        break;
    }
    ended_ = true;
    const Halt& halt = *chip_->halt();
    const bool lockup = halt.reason.find("lockup") != std::string::npos;
    return Stop{lockup ? Stop::Kind::Fault : Stop::Kind::Halted, PointKind::Write, 0,
                "the firmware halted: " + halt.name()};
}

uint64_t ChipTarget::read_register(int number) const {
    if (number >= reg::D0 && number < reg::FPSCR) {
        const int s = low_single(number);
        return chip_->core_register(s) | (uint64_t{chip_->core_register(s + 1)} << 32U);
    }
    const int id = engine_id(number);
    if (id < 0) {
        return 0;
    }
    return chip_->core_register(id) | (number == reg::XPSR ? XPSR_THUMB : 0U);
}

// xPSR takes its flags only: the exception number and the execution state are the core's.
void ChipTarget::write_register(int number, uint64_t value) {
    if (number >= reg::D0 && number < reg::FPSCR) {
        const int s = low_single(number);
        chip_->set_core_register(s, static_cast<uint32_t>(value));
        chip_->set_core_register(s + 1, static_cast<uint32_t>(value >> 32U));
        return;
    }
    const int id = number == reg::XPSR ? UC_ARM_REG_XPSR_NZCVQG : engine_id(number);
    if (id >= 0) {
        chip_->set_core_register(id, static_cast<uint32_t>(value));
    }
}

bool ChipTarget::read_memory(uint32_t address, std::span<uint8_t> out) const {
    return chip_->debug_read(address, out);
}

bool ChipTarget::write_memory(uint32_t address, std::span<const uint8_t> bytes) {
    if (!chip_->debug_write(address, bytes)) {
        return false;
    }
    flash_written_ = flash_written_ || (address >= FLASH_BASE && address - FLASH_BASE < FLASH_SIZE);
    return true;
}

bool ChipTarget::place(const Point& point, bool insert) {
    switch (point.kind) {
    case PointKind::Software:
    case PointKind::Hardware:
        if (insert) {
            chip_->add_breakpoint(point.address & ~1U);
            return true;
        }
        return chip_->remove_breakpoint(point.address & ~1U);
    case PointKind::Write:
    case PointKind::Read:
    case PointKind::Access: {
        const WatchKind kind = point.kind == PointKind::Write  ? WatchKind::Write
                               : point.kind == PointKind::Read ? WatchKind::Read
                                                               : WatchKind::Access;
        return insert ? chip_->add_watchpoint(kind, point.address, point.length)
                      : chip_->remove_watchpoint(kind, point.address, point.length);
    }
    }
    return false;
}

bool ChipTarget::insert_point(PointKind kind, uint32_t address, uint32_t length) {
    const Point point{kind, address, length};
    if (!place(point, true)) {
        return false;
    }
    points_.push_back(point);
    return true;
}

bool ChipTarget::remove_point(PointKind kind, uint32_t address, uint32_t length) {
    const Point point{kind, address, length};
    const auto found = std::find(points_.begin(), points_.end(), point);
    if (found == points_.end()) {
        return false;
    }
    points_.erase(found);
    return place(point, false);
}

void ChipTarget::remove_all_points() {
    for (const Point& point : points_) {
        place(point, false);
    }
    points_.clear();
}

std::string ChipTarget::reset() {
    if (!no_reset_.empty()) {
        return no_reset_;
    }
    std::vector<uint8_t> flash;
    if (flash_written_) {
        flash.resize(FLASH_SIZE);
        (void)chip_->debug_read(FLASH_BASE, flash);
    }
    chip_ = &rebuild_();
    if (flash_written_) {
        (void)chip_->debug_write(FLASH_BASE, flash);
        chip_->reset_core(); // from the vector table written
    }
    ended_ = false;
    for (const Point& point : points_) {
        place(point, true);
    }
    return {};
}

Clock ChipTarget::clock() const {
    return {chip_->now(), chip_->core_hz()};
}

std::vector<MemoryRegion> ChipTarget::memory_map() const {
    using Type = MemoryRegion::Type;
    return {{.type = Type::Rom, .start = 0, .length = FLASH_SIZE},
            {.type = Type::Ram, .start = SRAM2_ALIAS, .length = SRAM2_SIZE},
            {.type = Type::Flash, .start = FLASH_BASE, .length = FLASH_SIZE, .block = FLASH_PAGE},
            {.type = Type::Ram, .start = SRAM_BASE, .length = SRAM_SIZE},
            {.type = Type::Ram, .start = PERIPHERAL_BASE, .length = PERIPHERAL_SIZE},
            {.type = Type::Ram, .start = PPB_BASE, .length = PPB_SIZE}};
}

} // namespace emu::gdb
