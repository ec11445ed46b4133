// The core's counts of what ran held to an independent core's: programs that run to their end
// (no interrupt, no peripheral) on QEMU's netduinoplus2, one instruction per translation block,
// its executed instructions read from QEMU's exec log and summed by function, against the emulated
// core's counts summed over each function (each instruction that ran, and each one of an IT block
// that its condition passed over: QEMU executes those too). Up to `finish`, whose spin lasts as
// long as each runs.
#include "emu/chip.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <string>

namespace {

std::string program(const std::string& name) {
    return std::string(PROGRAMS_DIR) + "/" + name + ".elf";
}

// Instructions QEMU executed by function, up to the first one of `finish`.
std::map<std::string, uint64_t> qemu_counts(const std::string& elf) {
    const std::string command = "timeout 60 " + std::string(QEMU_SYSTEM_ARM) +
                                " -M netduinoplus2 -display none -monitor none -serial none "
                                "-singlestep -d exec,nochain -D /dev/stdout -kernel " +
                                elf;
    const std::unique_ptr<FILE, int (*)(FILE*)> log(popen(command.c_str(), "r"), pclose);
    const std::regex trace(R"(^Trace \d+: \S+ \[[0-9a-f]+/[0-9a-f]+/[0-9a-f]+/[0-9a-f]+\] (\S+))");
    std::map<std::string, uint64_t> counts;
    std::array<char, 512> line{};
    while (log && std::fgets(line.data(), line.size(), log.get()) != nullptr) {
        std::cmatch found;
        if (!std::regex_search(line.data(), found, trace)) {
            continue;
        }
        if (found[1] == "finish") {
            (void)std::system(("pkill -f '" + command + "'").c_str()); // NOLINT(cert-env33-c)
            break;
        }
        ++counts[found[1]];
    }
    return counts;
}

// The same on the emulated chip, every shortcut on.
std::map<std::string, uint64_t> emulated_counts(emu::Chip& chip) {
    const emu::ExecutionCounts& counts = chip.count_execution();
    EXPECT_EQ(chip.run_until(1'000'000'000).halt->function, "finish");
    std::map<std::string, uint64_t> by_function;
    for (const auto& [name, symbol] : chip.image().symbols()) {
        if (!symbol.function || name == "finish") {
            continue;
        }
        uint64_t ran = 0;
        for (uint32_t at = symbol.address(); at < symbol.address() + symbol.size; at += 2) {
            ran += counts.runs(at) + counts.skipped(at);
        }
        if (ran != 0) {
            by_function[name] = ran;
        }
    }
    return by_function;
}

// Two functions called in turn, five times: every function's count is QEMU's.
TEST(ExecutionCounts, AreQemusByFunction) {
    emu::Chip chip{std::filesystem::path(program("split_rounds"))};
    EXPECT_EQ(emulated_counts(chip), qemu_counts(program("split_rounds")));
}

// Conditional code of every kind (branches, IT blocks, a divide, calls) comes to the program's
// result: the Collatz walks of 1..199, each value minus 50 clamped to +-100 and divided by
// n % 7 + 1 (worked out apart, in Python), summed; and the counts are QEMU's, IT blocks included.
// The core's cycles are the instructions QEMU executed: one for each instruction of an IT block
// that its condition passes over, too.
TEST(ExecutionCounts, ConditionalCodeComesToItsResult) {
    emu::Chip chip{std::filesystem::path(program("branches"))};
    const auto emulated = emulated_counts(chip);
    EXPECT_EQ(chip.global<int32_t>("sum"), 130264);
    const auto qemu = qemu_counts(program("branches"));
    EXPECT_EQ(emulated, qemu);
    const emu::ExecutionCounts& counts = *chip.execution_counts();
    uint64_t reached = 0;
    for (uint32_t at = 0x08000000; at < 0x08000000 + 0x10000; at += 2) {
        reached += counts.runs(at) + counts.skipped(at);
    }
    EXPECT_EQ(chip.run_until(0).cycles, reached);
}

} // namespace
