// The page's server module (serve-http.so beside the tool) is loaded for --serve and for nothing
// else: a copy of a tool in a folder of its own runs as ever with the module missing, unloadable or
// stale, and --serve there ends at once with one line that names the module and why, status 1.
#include "serve/http.h"
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>

namespace cli_test {
namespace {

namespace fs = std::filesystem;

struct Copied {
    const char* name;
    const char* program;
    std::string args; // before the options of the test
    const char* says; // the name its messages start with
};

const Copied COPIED[] = {{"MotionSim", MOTION_SIM, "", "motion-sim"},
                         {"BoardEmu", BOARD_EMU, FIRMWARE_ELF, "board-emu"}};

struct ModuleRow {
    const char* name;
    std::function<void(const fs::path&)> place; // puts what stands for the module at the path
    std::string reason;                         // what the refusal says after the path
};

const ModuleRow MODULES[] = {
    {"Missing", [](const fs::path& /*path*/) {},
     "cannot open shared object file: No such file or directory"},
    {"EmptyFile", [](const fs::path& path) { std::ofstream{path}; }, "file too short"},
    {"Stale", [](const fs::path& path) { fs::copy_file(STALE_HTTP_MODULE, path); },
     "built for interface version " + std::to_string(serve::http::INTERFACE_VERSION + 1) +
         ", the tool's is " + std::to_string(serve::http::INTERFACE_VERSION) +
         ": a stale module, build the tools again"}};

class WithoutItsModule : public testing::TestWithParam<std::tuple<Copied, ModuleRow>> {
  protected:
    WithoutItsModule() {
        fs::copy_file(std::get<0>(GetParam()).program, program);
        std::get<1>(GetParam()).place(module);
    }

    [[nodiscard]] support::ToolResult run(const std::string& options) const {
        return support::run_tool(
            program.string() + " " + std::get<0>(GetParam()).args + " " + options, scratch.dir());
    }

    Scratch scratch;
    fs::path program = scratch.file("tool");
    fs::path module = scratch.file(SERVE_HTTP_MODULE_FILE);
};

TEST_P(WithoutItsModule, RunsAsEver) {
    const auto result = run("--duration 1");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("    1.000000 s  end of run\n"), std::string::npos) << result.out;
}

TEST_P(WithoutItsModule, RefusesToServeInOneLine) {
    for (const char* options : {"--serve", "--serve --realtime 0 --duration 1"}) {
        const auto result = run(options);
        EXPECT_EQ(result.status, 1) << options;
        const std::string said = std::string(std::get<0>(GetParam()).says) +
                                 ": cannot serve the page: its server module " +
                                 (fs::canonical(scratch.dir()) / module.filename()).string() + ": ";
        EXPECT_TRUE(result.err.starts_with(said)) << result.err;
        EXPECT_NE(result.err.find(std::get<1>(GetParam()).reason), std::string::npos) << result.err;
        EXPECT_EQ(std::ranges::count(result.err, '\n'), 1) << result.err;
        EXPECT_TRUE(result.err.ends_with("\n")) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, WithoutItsModule,
                         testing::Combine(testing::ValuesIn(COPIED), testing::ValuesIn(MODULES)),
                         support::RowName());

} // namespace
} // namespace cli_test
