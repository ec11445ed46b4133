// The two tools as a table's columns: the command that starts each, and a scratch folder per
// test, of its own so that concurrent runs never share files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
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

// A fresh folder, removed at the end of the test.
class Scratch {
  public:
    Scratch() {
        std::string pattern = (std::filesystem::temp_directory_path() / "cli_test.XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    Scratch(Scratch&&) = delete;
    Scratch& operator=(Scratch&&) = delete;
    ~Scratch() { std::filesystem::remove_all(dir_); }
    [[nodiscard]] std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
};

} // namespace cli_test
