// What gdb-multiarch answers from the debug information of the board image alone, with no board
// attached: functions with their file and line, source, types, initial values of globals, the
// flash address of a source line, and the functions that link-time optimisation inlined. Each
// answer is one that gdb cannot give from the symbol table only. The shipped image must be there;
// the target-debug one is checked when it has been built.
#include "support/row_name.h"
#include "support/tool_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

namespace {

struct Image {
    const char* name;
    const char* path;
    bool required; // built by scripts/test; the other is checked only when it has been built
    bool inlines;  // link-time optimised: functions with one caller have no code of their own
};

constexpr std::array<Image, 2> IMAGES{
    {{"Target", FIRMWARE_ELF, true, true}, {"TargetDebug", FIRMWARE_DEBUG_ELF, false, false}}};

struct Question {
    const char* name;
    std::vector<std::string> commands;
    std::string answer;    // ECMAScript pattern searched for in what gdb prints
    bool own_code = false; // asks about Gyro2Mov as a function with code of its own
};

// A failing row is reported by its names, not by its bytes.
void PrintTo(const Image& image, std::ostream* out) {
    *out << image.name;
}
void PrintTo(const Question& question, std::ostream* out) {
    *out << question.name;
}

// The number of the first line of `file` that holds `text`; 0 when none does.
int line_of(const std::filesystem::path& file, const std::string& text) {
    std::ifstream in(file);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.find(text) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

// Flash is 0x08000000 to 0x0803ffff; gdb prints addresses without leading zeros.
constexpr const char* FLASH_ADDRESS = R"(0x80[0-3][0-9a-f]{4}\b)";

const std::vector<Question>& questions() {
    static const std::vector<Question> asked{
        {"FunctionWithFileAndLine",
         {"info functions ^Reset_Handler"},
         R"(File [^\n]*/Core/Startup/startup_stm32l452rctx\.cpp:\n\d+:\s+void Reset_Handler\(\);)"},
        {"Gyro2MovWithFileAndLine",
         {"info functions ^Gyro2Mov"},
         R"(File [^\n]*/Core/Src/main\.cpp:\n\d+:\s+int Gyro2Mov\(\);)",
         true},
        {"SourceOfFunction", {"list Gyro2Mov"}, R"((^|\n)\d+\s+int Gyro2Mov\(void\) \{\n)"},
        {"MembersOfHandle",
         {"ptype hi2c1"},
         R"(type = struct I2C_HandleTypeDef \{\n\s+I2C_TypeDef \*Instance;\n\s+I2C_InitTypeDef Init;)"},
        // The reset clock (MSI range 6) that the source initialises it with.
        {"InitialValueOfGlobal", {"print SystemCoreClock"}, R"((^|\n)\$1 = 4000000\n)"},
        {"SourceLineInFlash",
         {"info line main.cpp:" + std::to_string(line_of(MAIN_SOURCE, "newzval = band_excess(Gz"))},
         std::string(R"(Line \d+ of "[^"]*/Core/Src/main\.cpp" starts at address )") +
             FLASH_ADDRESS},
        // In the shipped image Gyro2Mov and band_excess live only inlined in their callers.
        {"BreakpointOnInlinedFunction",
         {"break Gyro2Mov", "info breakpoints"},
         R"(in Gyro2Mov(\(\))? at [^\n]*/Core/Src/main\.cpp:\d+\n)"},
        {"ScopeOfInlinedFunction", {"info scope band_excess"}, R"(Symbol rate is )"},
    };
    return asked;
}

// Every question for every image, but Gyro2Mov as a function of its own where it was inlined
// into main: gdb lists only functions with code of their own.
std::vector<std::tuple<Image, Question>> rows() {
    std::vector<std::tuple<Image, Question>> all;
    for (const Image& image : IMAGES) {
        for (const Question& question : questions()) {
            if (!(question.own_code && image.inlines)) {
                all.emplace_back(image, question);
            }
        }
    }
    return all;
}

// gdb in batch mode on the image alone, without the user's settings, scripts or downloads.
std::string gdb_command(const Image& image, const Question& question) {
    std::string line = std::string(GDB) + " -batch -nx -iex 'set auto-load off'" +
                       " -iex 'set debuginfod enabled off'";
    for (const std::string& command : question.commands) {
        line += " -ex '" + command + "'";
    }
    return line + " " + image.path;
}

class DebugInfoTest : public ::testing::TestWithParam<std::tuple<Image, Question>> {
  protected:
    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // A folder of this process's own for gdb's output: ctest runs the rows side by side.
    const std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("debug_info_test." + std::to_string(::getpid()));
};

TEST_P(DebugInfoTest, GdbAnswersFromTheImage) {
    const auto& [image, question] = GetParam();
    if (!image.required && !std::filesystem::exists(image.path)) {
        GTEST_SKIP() << image.path << " is not built (the target-debug preset)";
    }
    ASSERT_TRUE(std::filesystem::exists(image.path)) << image.path << " is not built";
    const support::ToolResult gdb = support::run_tool(gdb_command(image, question), dir_);
    EXPECT_TRUE(std::regex_search(gdb.out, std::regex(question.answer)))
        << "gdb printed:\n"
        << gdb.out << gdb.err << "expected to find: " << question.answer;
}

INSTANTIATE_TEST_SUITE_P(Gdb, DebugInfoTest, ::testing::ValuesIn(rows()), support::RowName{});

} // namespace
