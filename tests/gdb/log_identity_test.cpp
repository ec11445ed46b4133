// A run under a debugger is the same run: stops at breakpoints (one inside a waiting loop that
// idle skipping would otherwise pass over, one in the tick's handler that a fold of the ticks
// would), single steps, watchpoints on writes and on reads,
// and pauses leave the event log and the waveform identical, byte for byte, to a plain run of the
// same scenario and length.
#include "emu/gdb/chip_target.h"
#include "emu/gdb/target_description.h"
#include "tools/board_run.h"
#include "trace/event_log.h"
#include "trace/vcd_writer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using emu::gdb::PointKind;
using emu::gdb::Stop;

constexpr double RUN_SECONDS = 9.0;

struct Outputs {
    std::ostringstream log_text;
    std::ostringstream vcd_text;
    trace::EventLog log{log_text};
    trace::VcdWriter vcd{vcd_text};
};

tools::RunOptions options() {
    tools::RunOptions o;
    o.duration_s = RUN_SECONDS;
    return o;
}

uint32_t address_of(const emu::Chip& chip, std::string_view name) {
    const auto symbol = chip.image().symbol(name);
    EXPECT_TRUE(symbol.has_value()) << name;
    return symbol ? symbol->address() : 0;
}

// As gdb goes on from a breakpoint: out, one step, back in, then on.
Stop continue_from(emu::gdb::ChipTarget& target, uint32_t breakpoint) {
    target.remove_point(PointKind::Software, breakpoint, 2);
    target.step();
    target.insert_point(PointKind::Software, breakpoint, 2);
    return target.resume([] { return false; });
}

// A session that stops a few times at each kind of point, steps and pauses.
void debug(emu::gdb::ChipTarget& target) {
    const emu::Chip& chip = target.chip();
    const uint32_t read_gyro = address_of(chip, "MPU6050_Read_Gyro");
    const uint32_t delay = address_of(chip, "HAL_Delay");
    const uint32_t mov_fb = address_of(chip, "movFB");
    const uint32_t mov_lr = address_of(chip, "movLR");

    ASSERT_TRUE(target.insert_point(PointKind::Software, read_gyro, 2));
    Stop stop = target.resume([] { return false; });
    for (int hit = 0; hit < 3; ++hit) {
        ASSERT_EQ(stop.kind, Stop::Kind::Trap);
        ASSERT_EQ(target.read_register(emu::gdb::reg::PC), read_gyro);
        stop = continue_from(target, read_gyro);
    }
    target.remove_point(PointKind::Software, read_gyro, 2);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(target.step().kind, Stop::Kind::Trap);
    }
    // The delay's loop: every round after the first two instructions is a waiting round.
    const uint32_t in_loop = delay + 8;
    ASSERT_TRUE(target.insert_point(PointKind::Hardware, in_loop, 2));
    for (int hit = 0; hit < 3; ++hit) {
        ASSERT_EQ(target.resume([] { return false; }).kind, Stop::Kind::Trap);
        ASSERT_EQ(target.read_register(emu::gdb::reg::PC), in_loop);
        target.remove_point(PointKind::Hardware, in_loop, 2);
        target.step();
        target.insert_point(PointKind::Hardware, in_loop, 2);
    }
    target.remove_point(PointKind::Hardware, in_loop, 2);

    // The tick's handler, entered while a delay waits: the ticks done at once in a wait would
    // pass over its stops, so each tick stops here, one count of uwTick after the last.
    const uint32_t tick_handler = address_of(chip, "SysTick_Handler");
    const uint32_t ticks = address_of(chip, "uwTick");
    ASSERT_TRUE(target.insert_point(PointKind::Software, tick_handler, 2));
    stop = target.resume([] { return false; });
    uint32_t last = 0;
    for (int hit = 0; hit < 5; ++hit) {
        ASSERT_EQ(stop.kind, Stop::Kind::Trap);
        ASSERT_EQ(target.read_register(emu::gdb::reg::PC), tick_handler);
        uint32_t now = 0;
        ASSERT_TRUE(target.read_memory(ticks, {reinterpret_cast<uint8_t*>(&now), sizeof now}));
        if (hit > 0) {
            EXPECT_EQ(now, last + 1) << "a tick passed without a stop";
        }
        last = now;
        stop = continue_from(target, tick_handler);
    }
    target.remove_point(PointKind::Software, tick_handler, 2);

    ASSERT_TRUE(target.insert_point(PointKind::Write, mov_fb, 2));
    for (int hit = 0; hit < 3; ++hit) {
        stop = target.resume([] { return false; });
        ASSERT_EQ(stop.kind, Stop::Kind::Watchpoint);
        EXPECT_EQ(stop.address, mov_fb);
    }
    target.remove_point(PointKind::Write, mov_fb, 2);
    ASSERT_TRUE(target.insert_point(PointKind::Read, mov_lr, 2));
    stop = target.resume([] { return false; });
    ASSERT_EQ(stop.kind, Stop::Kind::Watchpoint);
    EXPECT_EQ(stop.watch, PointKind::Read);
    target.remove_point(PointKind::Read, mov_lr, 2);

    int slices = 0; // halted by the debugger every slice for a while
    ASSERT_EQ(target.resume([&slices] { return ++slices % 50 != 0; }).kind,
              Stop::Kind::Interrupted);
    EXPECT_EQ(target.resume([] { return false; }).kind, Stop::Kind::Exited);
}

TEST(DebuggedRun, GivesTheSameLogAndWaveformAsAPlainRun) {
    Outputs plain;
    tools::BoardRun plain_run(options(), tools::BoardOptions{FIRMWARE_ELF});
    plain_run.run({&plain.log, &plain.vcd});

    Outputs debugged;
    tools::BoardRun debugged_run(options(), tools::BoardOptions{FIRMWARE_ELF});
    debugged_run.add_sinks({&debugged.log, &debugged.vcd});
    emu::gdb::ChipTarget target(debugged_run.chip(), debugged_run.length(),
                                [&debugged_run]() -> emu::Chip& { return debugged_run.chip(); });
    debug(target);
    target.remove_all_points();
    debugged_run.run_on();

    EXPECT_GT(plain.log_text.str().size(), 1000U);
    EXPECT_EQ(debugged.log_text.str(), plain.log_text.str());
    EXPECT_TRUE(debugged.vcd_text.str() == plain.vcd_text.str()) << "the waveforms differ";
}

} // namespace
