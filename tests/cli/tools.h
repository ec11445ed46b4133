// The two tools as a table's columns: the command that starts each, and a scratch folder per
// test.
#pragma once

#include "support/scratch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace cli_test {

struct Tool {
    const char* name;
    std::string command; // the program, with the image for board-emu
};

inline const std::vector<Tool>& tools() {
    static const std::vector<Tool> both{{"MotionSim", MOTION_SIM},
                                        {"BoardEmu", std::string(BOARD_EMU) + " " + FIRMWARE_ELF}};
    return both;
}

using Scratch = support::Scratch;

} // namespace cli_test
