// The real debugger, gdb-multiarch in batch mode, against board-emu --gdb on the board image and
// on the emulator's fault programs: the reset state, breakpoints and a watchpoint against what
// the same run's events imply, stops named as gdb names signals, a halt request while the core
// runs, and outputs the same as a plain run's however the run was debugged.
#include "elf/image.h"
#include "emu/cpu.h"
#include "emu/gdb/hex.h"
#include "emu/gdb/packet.h"
#include "served_board.h"
#include "support/recorder.h"
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools/board_run.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gdbtest::ServedBoard;

const std::string EMU_PROGRAMS = EMU_PROGRAMS_DIR;

fs::path fresh_dir(const std::string& name) {
    // Named by process too: other builds may run the same tests at the same time.
    fs::path dir =
        fs::path(::testing::TempDir()) / ("gdb_client_" + std::to_string(getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs gdb on `elf` with `commands` after connecting to `port`; what it printed.
std::string run_gdb(const std::string& elf, int port, const std::vector<std::string>& commands,
                    const fs::path& dir) {
    const fs::path script = dir / "commands.gdb";
    std::ofstream out(script);
    out << "set pagination off\nset confirm off\ntarget remote 127.0.0.1:" << port << "\n";
    for (const std::string& c : commands) {
        out << c << "\n";
    }
    out.close();
    const support::ToolResult r = support::run_tool(
        std::string(GDB_MULTIARCH) + " -batch -nx -x " + script.string() + " " + elf, dir);
    return r.out + r.err;
}

// The emulated times `monitor time` printed, in nanoseconds.
std::vector<trace::Nanoseconds> times_in(const std::string& text) {
    std::vector<trace::Nanoseconds> times;
    const std::regex pattern(R"(emulated time (\d+)\.(\d{9}) s)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        times.push_back(std::stoll((*it)[1]) * 1'000'000'000 + std::stoll((*it)[2]));
    }
    return times;
}

std::vector<int> numbers_after(const std::string& text, const std::string& label) {
    std::vector<int> values;
    const std::regex pattern(label + R"(=(-?\d+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
         it != std::sregex_iterator(); ++it) {
        values.push_back(std::stoi((*it)[1]));
    }
    return values;
}

uint32_t symbol_address(const std::string& elf, const std::string& name) {
    const auto image = emu::load_image(elf);
    const auto symbol = image.symbol(name);
    return symbol ? symbol->address() : 0;
}

// The same scenario run in process, for what its events imply.
support::Recording plain_recording(double seconds, const std::string& elf = FIRMWARE_ELF) {
    tools::RunOptions options;
    options.duration_s = seconds;
    tools::BoardRun run(options, tools::BoardOptions{elf});
    support::Recorder recorder;
    run.run({&recorder});
    return recorder;
}

TEST(GdbClient, FindsTheCoreHaltedAtTheResetVector) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const fs::path dir = fresh_dir("reset");
    const std::string text =
        run_gdb(FIRMWARE_ELF, board.port(),
                {R"(printf "pc=%u sp=%u\n", $pc, $sp)", "stepi", R"(printf "stepped=%u\n", $pc)",
                 "x/1wx 0x40021000", "info all-registers", "kill"},
                dir);
    const auto reset_handler = static_cast<int>(symbol_address(FIRMWARE_ELF, "Reset_Handler"));
    const uint32_t initial_sp = emu::load_image(FIRMWARE_ELF).word_at(emu::FLASH_BASE).value_or(0);
    EXPECT_EQ(numbers_after(text, "pc"), std::vector<int>{reset_handler});
    EXPECT_EQ(numbers_after(text, "sp"), std::vector<int>{static_cast<int>(initial_sp)});
    EXPECT_EQ(initial_sp, 0x20028000U);
    const auto stepped = numbers_after(text, "stepped");
    ASSERT_EQ(stepped.size(), 1U);
    EXPECT_TRUE(stepped[0] == reset_handler + 2 || stepped[0] == reset_handler + 4) << text;
    EXPECT_NE(text.find("0x40021000:\t0x00000063"), std::string::npos) << text; // RCC_CR
    for (const char* name : {"r12 ", "xpsr ", "msp ", "psp ", "primask ", "basepri ", "faultmask ",
                             "control ", "fpscr ", "d15 ", "s0 ", "s31 "}) {
        EXPECT_NE(text.find(std::string("\n") + name), std::string::npos) << name << text;
    }
    EXPECT_EQ(board.wait(), 0);
}

// gdb writes flash as a probe does: the memory map names flash with its 2 KiB erase blocks (so
// gdb writes there only through load); with the map set aside a word changed by hand shows, and
// load, through the map's flash again, puts the image back.
TEST(GdbClient, WritesFlashAsLoadDoes) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const std::string text =
        run_gdb(FIRMWARE_ELF, board.port(),
                {"info mem", "delete mem 1", "mem 0x8000000 0x8040000 rw nocache",
                 "set {int}(main + 4) = 0x12345678", "compare-sections", "mem auto",
                 R"(echo loading\n)", "load", "compare-sections", "kill"},
                fresh_dir("load"));
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(0x08000000 0x08040000 flash blocksize 0x800 nocache)")))
        << text;
    EXPECT_TRUE(std::regex_search(text, std::regex(R"(0x20000000 0x20028000 rw nocache)"))) << text;
    const size_t loading = text.find("loading\n");
    ASSERT_NE(loading, std::string::npos) << text;
    const std::string before = text.substr(0, loading);
    const std::string after = text.substr(loading);
    const size_t code = before.find("Section .text, range");
    ASSERT_NE(code, std::string::npos) << text;
    EXPECT_NE(before.substr(code, before.find('\n', code) - code).find("MIS-MATCHED"),
              std::string::npos)
        << text;
    EXPECT_NE(after.find("Section .text, range"), std::string::npos) << text;
    EXPECT_EQ(after.find("MIS-MATCHED"), std::string::npos) << text;
    EXPECT_EQ(board.wait(), 0);
}

// A reset keeps what `load` programmed, as a board keeps what a probe wrote: the core starts at
// the loaded program's reset vector and flash still matches it.
TEST(GdbClient, AResetKeepsWhatWasLoaded) {
    const std::string program = EMU_PROGRAMS + "/data_ready.elf";
    ServedBoard board({FIRMWARE_ELF, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const std::string text = run_gdb(
        program, board.port(),
        {"load", "monitor reset halt", "maintenance flush register-cache", "compare-sections",
         R"(printf "pc=%d vector=%d\n", $pc, *(int *)0x08000004 & ~1)", "kill"},
        fresh_dir("reset_after_load"));
    EXPECT_NE(text.find("Section .text, range"), std::string::npos) << text;
    EXPECT_EQ(text.find("MIS-MATCHED"), std::string::npos) << text;
    const std::vector<int> pc = numbers_after(text, "pc");
    ASSERT_EQ(pc.size(), 1U) << text;
    EXPECT_EQ(pc, numbers_after(text, "vector")) << text;
    EXPECT_EQ(board.wait(), 0);
}

// A producer's port is named under the debugger as in a plain run.
TEST(GdbClient, NamesTheProducersPort) {
    ServedBoard board({FIRMWARE_ELF, "--motion", "tcp:0", "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    EXPECT_NE(board.said().find("board-emu: motion from a producer on 127.0.0.1:"),
              std::string::npos)
        << board.said();
}

// A scenario streamed through a FIFO cannot start again from 0 s: the reset is refused, named.
TEST(GdbClient, RefusesAResetOfAStreamedScenario) {
    const fs::path dir = fresh_dir("streamed_reset");
    const std::string fifo = (dir / "motion.fifo").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ServedBoard board({FIRMWARE_ELF, fifo, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const std::string text = run_gdb(FIRMWARE_ELF, board.port(), {"monitor reset", "kill"}, dir);
    EXPECT_NE(text.find("no reset: a streamed scenario cannot start again from 0 s"),
              std::string::npos)
        << text;
    EXPECT_EQ(board.wait(), 0);
}

// Three stops at `breakpoint`, each with movFB, BV and the emulated time, then `after`.
struct ThreeStops {
    std::string text; // what gdb printed
    std::vector<trace::Nanoseconds> times;
    std::vector<int> mov_fb;
    std::vector<int> bv;

    [[nodiscard]] bool complete() const {
        return times.size() == 3 && mov_fb.size() == 3 && bv.size() == 3;
    }
};

// The first state the plain run recorded after `time`.
std::vector<support::Recording::VariablesAt>::const_iterator
first_after(const support::Recording& plain, trace::Nanoseconds time) {
    return std::find_if(plain.states.begin(), plain.states.end(),
                        [time](const auto& s) { return s.time > time; });
}

ThreeStops three_stops(const std::string& elf, int port, const std::string& breakpoint,
                       const std::vector<std::string>& after, const fs::path& dir) {
    std::vector<std::string> commands{breakpoint};
    for (int hit = 0; hit < 3; ++hit) {
        commands.insert(
            commands.end(),
            {"continue", R"(printf "movFB=%d BV=%d\n", (short)movFB, (short)BV)", "monitor time"});
    }
    commands.insert(commands.end(), after.begin(), after.end());
    commands.emplace_back("kill");
    ThreeStops stops{
        .text = run_gdb(elf, port, commands, dir), .times = {}, .mov_fb = {}, .bv = {}};
    stops.times = times_in(stops.text);
    stops.mov_fb = numbers_after(stops.text, "movFB");
    stops.bv = numbers_after(stops.text, "BV");
    return stops;
}

TEST(GdbClient, BreakpointStopsShowTheGlobalsTheEventsImply) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "8"});
    ASSERT_NE(board.port(), 0);
    // The mapping delay of each cycle, once the first turn has moved the front/back value.
    const ThreeStops stops =
        three_stops(FIRMWARE_ELF, board.port(),
                    "break *HAL_Delay if $r0 == 10 && (short)movFB != 0", {}, fresh_dir("break"));
    ASSERT_TRUE(stops.complete()) << stops.text;
    const auto& times = stops.times;
    const auto& mov_fb = stops.mov_fb;
    const auto& bv = stops.bv;

    // Within a cycle the delay comes after the new movFB and before the new BV: the byte sent
    // next carries this movFB, the byte sent last this BV.
    const support::Recording plain = plain_recording(8);
    for (size_t i = 0; i < 3; ++i) {
        const auto next = first_after(plain, times[i]);
        ASSERT_NE(next, plain.states.begin());
        ASSERT_NE(next, plain.states.end());
        EXPECT_EQ(mov_fb[i], next->vars.movFB) << "stop " << i;
        EXPECT_EQ(bv[i], std::prev(next)->vars.BV) << "stop " << i;
        if (i > 0) {
            EXPECT_NE(mov_fb[i], mov_fb[i - 1]);
        }
    }
    EXPECT_EQ(board.wait(), 0);
}

// A backtrace from inside HAL_Delay on the shipped image names the functions that link-time
// optimisation inlined into main as frames of their own, with their source lines.
TEST(GdbClient, BacktraceFromHalDelayShowsTheInlinedCallers) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const std::string text =
        run_gdb(FIRMWARE_ELF, board.port(),
                {"break HAL_Delay", "continue", "continue", "bt", "kill"}, fresh_dir("backtrace"));
    const std::regex frames(R"(#0 +HAL_Delay \(Delay=[^)]*\) at .*hal_tick\.cpp:\d+\n)"
                            R"(#1 +0x[0-9a-f]+ in MPU6050_CALIB \(\) at .*main\.cpp:\d+\n)"
                            R"(#2 +App \(\) at .*main\.cpp:\d+\n)"
                            R"(#3 +main \(\) at .*main\.cpp:\d+)");
    EXPECT_TRUE(std::regex_search(text, frames)) << text;
    EXPECT_EQ(board.wait(), 0);
}

struct FailedStep {
    const char* name;
    const char* fault;
    const char* caller; // the frame above Error_Handler
};

class FailedSteps : public ::testing::TestWithParam<FailedStep> {};

// Each call of Error_Handler on the shipped image is its own, so a backtrace from the halt names
// the set-up step that failed rather than whichever call the compiler kept.
TEST_P(FailedSteps, BacktraceFromTheHaltNamesTheStep) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "1", GetParam().fault});
    ASSERT_NE(board.port(), 0);
    const std::string text =
        run_gdb(FIRMWARE_ELF, board.port(), {"break Error_Handler", "continue", "bt", "kill"},
                fresh_dir(GetParam().name));
    const std::regex frames(std::string(R"(#0 +Error_Handler \(\) at .*main\.cpp:\d+\n)"
                                        R"(#1 +0x[0-9a-f]+ in )") +
                            GetParam().caller + " ");
    EXPECT_TRUE(std::regex_search(text, frames)) << text;
    EXPECT_EQ(board.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailedSteps,
    ::testing::Values(FailedStep{"MainPll", "--pll-never-locks", "SystemClock_Config"},
                      FailedStep{"UsbClock", "--pllsai1-never-locks", "HAL_PCD_MspInit"}),
    support::RowName{});

// On the target-debug image, where Gyro2Mov keeps its own code, a breakpoint on it stops at
// every round: its globals at entry are those the byte sent last carried. Stepping over a line
// and finishing the function work there too.
TEST(GdbClient, BreakpointOnGyro2MovStopsEveryRoundOnTheDebugImage) {
    if (!fs::exists(FIRMWARE_DEBUG_ELF)) {
        GTEST_SKIP() << "no target-debug image (cmake --build --preset target-debug)";
    }
    ServedBoard board({FIRMWARE_DEBUG_ELF, "--duration", "8"});
    ASSERT_NE(board.port(), 0);
    // Once the first turn has moved the front/back value, so that the values say something.
    const ThreeStops stops =
        three_stops(FIRMWARE_DEBUG_ELF, board.port(), "break Gyro2Mov if movFB != 0",
                    {"next", "finish"}, fresh_dir("gyro2mov"));
    const std::string& text = stops.text;
    ASSERT_TRUE(stops.complete()) << text;
    const auto& times = stops.times;
    const auto& mov_fb = stops.mov_fb;
    const auto& bv = stops.bv;
    EXPECT_NE(text.find("118\t    newzval = band_excess("), std::string::npos) << text; // next
    EXPECT_NE(text.find("in App () at"), std::string::npos) << text;                    // finish
    EXPECT_NE(text.find("Value returned is"), std::string::npos) << text;

    const support::Recording plain = plain_recording(8, FIRMWARE_DEBUG_ELF);
    for (size_t i = 0; i < 3; ++i) {
        const auto next = first_after(plain, times[i]);
        ASSERT_NE(next, plain.states.end());
        const trace::Variables sent_last =
            next == plain.states.begin() ? trace::Variables{} : std::prev(next)->vars;
        EXPECT_EQ(mov_fb[i], sent_last.movFB) << "stop " << i;
        EXPECT_EQ(bv[i], sent_last.BV) << "stop " << i;
        EXPECT_NE(mov_fb[i], 0) << "stop " << i;
        if (i > 0) {
            EXPECT_GT(times[i], times[i - 1]);
        }
    }
    EXPECT_EQ(board.wait(), 0);
}

TEST(GdbClient, AWatchpointStopsWhereTheFirstTurnMovesMovFB) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "8"});
    ASSERT_NE(board.port(), 0);
    const fs::path dir = fresh_dir("watch");
    const std::string text =
        run_gdb(FIRMWARE_ELF, board.port(),
                {"watch *(short *)&movFB", "continue", "monitor time", "kill"}, dir);
    const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(text, m, std::regex(R"(Old value = (-?\d+)\s+New value = (-?\d+))"));
        return m;
    }();
    ASSERT_EQ(found.size(), 3U) << text;
    const auto times = times_in(text);
    ASSERT_EQ(times.size(), 1U) << text;

    const support::Recording plain = plain_recording(8);
    const auto moved = std::find_if(plain.states.begin(), plain.states.end(),
                                    [](const auto& s) { return s.vars.movFB != 0; });
    ASSERT_NE(moved, plain.states.end());
    ASSERT_NE(moved, plain.states.begin());
    EXPECT_EQ(std::stoi(found[1]), 0);
    EXPECT_EQ(std::stoi(found[2]), moved->vars.movFB);
    EXPECT_GT(times[0], std::prev(moved)->time); // in the cycle of the byte that first shows it
    EXPECT_LT(times[0], moved->time);
    EXPECT_EQ(board.wait(), 0);
}

struct StopCase {
    const char* name;
    std::string elf;
    std::vector<std::string> args;
    std::string report;  // as gdb reports the stop
    std::string where;   // the function it stops in
    std::string console; // the server's console line, or ""
};

const StopCase STOP_CASES[] = {
    {"bus_fault_escalated",
     EMU_PROGRAMS + "/fault_1.elf",
     {},
     "SIGSEGV, Segmentation fault",
     "HardFault_Handler",
     "HardFault entered"},
    {"undefined_instruction",
     EMU_PROGRAMS + "/fault_2.elf",
     {},
     "SIGILL, Illegal instruction",
     "HardFault_Handler",
     "HardFault entered"},
    {"error_handler_spin",
     FIRMWARE_ELF,
     {"--pll-never-locks"},
     "SIGTRAP, Trace/breakpoint trap",
     "Error_Handler",
     "the firmware halted: Error_Handler"},
};

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, AreReportedAsGdbNamesThem) {
    const StopCase& c = GetParam();
    std::vector<std::string> args{c.elf, "--duration", "1"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ServedBoard board(args);
    ASSERT_NE(board.port(), 0);
    const std::string text =
        run_gdb(c.elf, board.port(), {"continue", "continue", "continue"}, fresh_dir(c.name));
    const size_t report = text.find("Program received signal " + c.report);
    ASSERT_NE(report, std::string::npos) << text;
    EXPECT_NE(text.find(c.where + " ()", report), std::string::npos) << text;
    EXPECT_NE(text.find(c.console), std::string::npos) << text;
    EXPECT_NE(text.find("exited normally", report), std::string::npos) << text; // run over
    EXPECT_EQ(board.wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, Stops, ::testing::ValuesIn(STOP_CASES), support::RowName{});

// A Z0 packet for `address`.
std::string fmt_point(uint32_t address) {
    char packet[32];
    std::snprintf(packet, sizeof packet, "Z0,%x,2", address);
    return packet;
}

// gdb sends the halt byte on Ctrl-C; batch mode cannot, so the test speaks the protocol itself.
class Socket {
  public:
    explicit Socket(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    Socket(Socket&&) = delete;
    Socket& operator=(Socket&&) = delete;
    ~Socket() { close(fd_); }

    [[nodiscard]] bool connected() const { return connected_; }
    void send_raw(std::string_view bytes) const {
        (void)::send(fd_, bytes.data(), bytes.size(), 0);
    }
    // The payload of the next packet the server sends, acknowledged.
    [[nodiscard]] std::string next_packet() const {
        emu::gdb::PacketReader reader(0x10000);
        char c = 0;
        while (recv(fd_, &c, 1, 0) == 1) {
            if (auto e = reader.push(c); e && e->kind == emu::gdb::PacketReader::Kind::Packet) {
                send_raw("+");
                return e->payload;
            }
        }
        return "gone";
    }

  private:
    int fd_;
    bool connected_ = false;
};

TEST(GdbClient, HaltsARunningCoreOnTheInterruptByte) {
    constexpr trace::Nanoseconds LENGTH = 3'600'000'000'000; // far longer than the test waits
    ServedBoard board({FIRMWARE_ELF, "--duration", "3600"});
    ASSERT_NE(board.port(), 0);
    Socket gdb(board.port());
    ASSERT_TRUE(gdb.connected());
    gdb.send_raw(emu::gdb::frame("c"));
    usleep(200'000);
    gdb.send_raw("\x03");
    EXPECT_EQ(gdb.next_packet(), "T02");
    gdb.send_raw(emu::gdb::frame("qRcmd," + emu::gdb::to_hex("time")));
    const auto reply = emu::gdb::from_hex(gdb.next_packet());
    ASSERT_TRUE(reply.has_value());
    const auto times = times_in(std::string(reply->begin(), reply->end()));
    ASSERT_EQ(times.size(), 1U);
    EXPECT_GT(times[0], 0);
    EXPECT_LT(times[0], LENGTH);
    gdb.send_raw(emu::gdb::frame("k"));
    EXPECT_EQ(board.wait(), 0);
}

// The server serves one debugger: a second is refused at once rather than left unanswered.
TEST(GdbClient, RefusesASecondDebugger) {
    ServedBoard board({FIRMWARE_ELF, "--duration", "1"});
    ASSERT_NE(board.port(), 0);
    const Socket first(board.port());
    ASSERT_TRUE(first.connected());
    first.send_raw(emu::gdb::frame("?"));
    EXPECT_EQ(first.next_packet(), "S05"); // the session is under way
    const Socket second(board.port());
    EXPECT_FALSE(second.connected());
    first.send_raw(emu::gdb::frame("k"));
    EXPECT_EQ(board.wait(), 0);
}

// The log of board-emu's plain run of the image for 9 s.
std::string plain_log(const fs::path& dir) {
    const fs::path log = dir / "plain.csv";
    const support::ToolResult plain = support::run_tool(
        std::string(BOARD_EMU) + " " + FIRMWARE_ELF + " --duration 9 --log " + log.string(), dir);
    EXPECT_EQ(plain.status, 0);
    return support::read_text(log);
}

TEST(GdbClient, ADebuggerThatGoesAwayLetsTheRunGoOnToItsEnd) {
    const fs::path dir = fresh_dir("gone");
    const fs::path log = dir / "debugged.csv";
    {
        ServedBoard board({FIRMWARE_ELF, "--duration", "9", "--log", log.string()});
        ASSERT_NE(board.port(), 0);
        {
            Socket gdb(board.port());
            ASSERT_TRUE(gdb.connected());
            const uint32_t read_gyro = symbol_address(FIRMWARE_ELF, "MPU6050_Read_Gyro");
            gdb.send_raw(emu::gdb::frame(fmt_point(read_gyro)));
            EXPECT_EQ(gdb.next_packet(), "OK");
            gdb.send_raw(emu::gdb::frame("c"));
            EXPECT_EQ(gdb.next_packet(), "T05");
        } // gone, with its breakpoint still in
        EXPECT_EQ(board.wait(), 0);
    }
    const std::string expected = plain_log(dir);
    EXPECT_GT(expected.size(), 1000U);
    EXPECT_EQ(support::read_text(log), expected);
}

struct SessionCase {
    const char* name;
    std::vector<std::string> commands; // ending in a detach, so that the run goes on to its end
};

const SessionCase SESSION_CASES[] = {
    {"breaks_steps_and_a_watch",
     {"break *MPU6050_Read_Gyro", "continue", "continue", "stepi", "stepi", "delete",
      "watch *(short *)&movFB", "continue", "continue", "delete", "detach"}},
    {"reset_midway",
     {"break *HAL_Delay if $r0 == 10 && (short)movFB != 0", "continue", "delete",
      "monitor reset halt", "break *MPU6050_Read_Gyro", "continue", "delete", "detach"}},
};

class Sessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Sessions, LeaveTheLogOfAPlainRun) {
    const SessionCase& c = GetParam();
    const fs::path dir = fresh_dir(c.name);
    const fs::path debugged_log = dir / "debugged.csv";
    {
        ServedBoard board({FIRMWARE_ELF, "--duration", "9", "--log", debugged_log.string()});
        ASSERT_NE(board.port(), 0);
        const std::string text = run_gdb(FIRMWARE_ELF, board.port(), c.commands, dir);
        EXPECT_EQ(text.find("Error"), std::string::npos) << text;
        EXPECT_EQ(board.wait(), 0);
    }
    const std::string expected = plain_log(dir);
    EXPECT_GT(expected.size(), 1000U);
    EXPECT_EQ(support::read_text(debugged_log), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Sessions, ::testing::ValuesIn(SESSION_CASES), support::RowName{});

} // namespace
