// board-emu --coverage as a firmware engineer uses it: the lcov tracefile of a run, read back by
// lcov itself and rendered by genhtml; what a scenario never does stays uncovered and another
// scenario covers it; the counts are what the run did (a tick handler entered once a tick, the
// mapping's accumulator twice a byte) and the same with every shortcut off.
#include "support/scratch.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string MAIN_SOURCE = std::string(SOURCE_DIR) + "/Core/Src/main.cpp";

std::string read(const fs::path& file) {
    std::ostringstream text;
    text << std::ifstream(file).rdbuf();
    return text.str();
}

// The 1-based line of main.cpp that holds `text`.
unsigned line_of(const std::string& text) {
    std::ifstream in(MAIN_SOURCE);
    std::string line;
    for (unsigned n = 1; std::getline(in, line); ++n) {
        if (line.find(text) != std::string::npos) {
            return n;
        }
    }
    return 0;
}

// One source file's record of a tracefile: its DA counts by line, its FNDA counts by name, and
// its BRDA outcomes as written, by line.
struct Record {
    std::map<unsigned, uint64_t> lines;
    std::map<std::string, uint64_t> functions;
    std::map<unsigned, std::string> branches;
};

Record record_of(const std::string& tracefile, const std::string& source) {
    Record record;
    std::istringstream in(tracefile);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (line.rfind("SF:", 0) == 0) {
            inside = line.substr(3) == source;
        } else if (inside && line.rfind("DA:", 0) == 0) {
            const auto comma = line.find(',');
            record.lines[static_cast<unsigned>(std::stoul(line.substr(3, comma - 3)))] +=
                std::stoull(line.substr(comma + 1));
        } else if (inside && line.rfind("FNDA:", 0) == 0) {
            const auto comma = line.find(',');
            record.functions[line.substr(comma + 1)] = std::stoull(line.substr(5, comma - 5));
        } else if (inside && line.rfind("BRDA:", 0) == 0) {
            const auto comma = line.find(',');
            record.branches[static_cast<unsigned>(std::stoul(line.substr(5, comma - 5)))] +=
                line.substr(comma + 1) + ";";
        }
    }
    return record;
}

class Coverage : public testing::Test {
  protected:
    // A tracefile of the image on `args` (scenario and options).
    std::string covered(const std::string& name, const std::string& args) {
        const fs::path file = scratch_.file(name);
        const auto result = support::run_tool(std::string(BOARD_EMU) + " " + FIRMWARE_ELF + " " +
                                                  args + " --coverage " + file.string(),
                                              scratch_.dir());
        EXPECT_EQ(result.status, 0) << result.err;
        return file.string();
    }
    const support::Scratch scratch_{"coverage"};
};

TEST_F(Coverage, WhatAScenarioNeverDoesStaysUncoveredAndLcovMergesIt) {
    const fs::path z_only = scratch_.file("z_only.csv");
    std::ofstream(z_only) << "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n6,0,0,0\n6.5,0,0,120\n8,0,0,120\n"
                             "8.5,0,0,0\n";
    const std::string turns_z = covered("z.info", z_only.string() + " --duration 10");
    const std::string turns_both = covered("default.info", "");
    const unsigned lr_plus = line_of("code = MOV_LR_PLUS;");
    const unsigned fb_plus = line_of("code = MOV_FB_PLUS;");
    ASSERT_GT(lr_plus, 0U);

    const Record z = record_of(read(turns_z), MAIN_SOURCE);
    EXPECT_EQ(z.lines.at(lr_plus), 0U);
    EXPECT_GT(z.lines.at(fb_plus), 0U);
    EXPECT_GT(record_of(read(turns_both), MAIN_SOURCE).lines.at(lr_plus), 0U);

    // lcov reads both back and adds them up; genhtml renders the sum.
    const fs::path merged = scratch_.file("merged.info");
    const auto added =
        support::run_tool(std::string(LCOV) + " -q --rc lcov_branch_coverage=1 -a " + turns_z +
                              " -a " + turns_both + " -o " + merged.string(),
                          scratch_.dir());
    ASSERT_EQ(added.status, 0) << added.err;
    const Record sum = record_of(read(merged), MAIN_SOURCE);
    EXPECT_EQ(sum.lines.at(lr_plus), record_of(read(turns_both), MAIN_SOURCE).lines.at(lr_plus));
    EXPECT_EQ(sum.lines.at(fb_plus),
              z.lines.at(fb_plus) + record_of(read(turns_both), MAIN_SOURCE).lines.at(fb_plus));
    const auto html =
        support::run_tool(std::string(GENHTML) + " -q --branch-coverage -o " +
                              (scratch_.dir() / "html").string() + " " + merged.string(),
                          scratch_.dir());
    ASSERT_EQ(html.status, 0) << html.err;
    // Its page of main.cpp, the lines coloured.
    bool main_page = false;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.dir() / "html")) {
        main_page = main_page || entry.path().filename() == "main.cpp.gcov.html";
    }
    EXPECT_TRUE(main_page);
}

TEST_F(Coverage, CountsAreWhatTheRunDidAndTheSameWithoutShortcuts) {
    EXPECT_EQ(read(covered("short.info", "--duration 0.6")),
              read(covered("plain.info", "--duration 0.6 --no-idle-skipping --no-tick-folding "
                                         "--no-interpreter")));
    const std::string log = (scratch_.dir() / "run.csv").string();
    const std::string fast = covered("fast.info", "--duration 7 --log " + log);

    const std::string log_text = read(log);
    std::size_t bytes = 0;
    for (std::size_t at = log_text.find(",tx,"); at != std::string::npos;
         at = log_text.find(",tx,", at + 1)) {
        ++bytes;
    }
    ASSERT_GT(bytes, 40U);
    const Record interrupts =
        record_of(read(fast), std::string(SOURCE_DIR) + "/Core/Src/stm32l4xx_it.cpp");
    const uint64_t ticks = interrupts.functions.at("SysTick_Handler");
    EXPECT_GE(ticks, 6998U);
    EXPECT_LE(ticks, 7000U);
    const uint64_t accumulated = record_of(read(fast), MAIN_SOURCE).functions.at("accumulate");
    EXPECT_GE(accumulated, 2 * bytes);
    EXPECT_LE(accumulated, 2 * bytes + 2);
}

} // namespace
