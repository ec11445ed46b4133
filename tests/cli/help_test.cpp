// The tools' help names each value by what it wants and shows none of the parser's own type
// names or defaults.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <string>

namespace cli_test {
namespace {

class Help : public testing::TestWithParam<Tool> {};

TEST_P(Help, NamesEveryValueByWhatItWants) {
    const Scratch scratch;
    const auto result = support::run_tool(GetParam().command + " --help", scratch.dir());
    ASSERT_EQ(result.status, 0) << result.err;
    for (const char* named :
         {"[OPTIONS] ", " [SCENARIO]\n", "--duration SECONDS ", "--log FILE ", "--vcd FILE ",
          "--whoami BYTE ", "--sensor-profile FILE ", "--realtime [FACTOR] ",
          "--serial pty|tcp:PORT ", "--motion tcp:PORT ", "--serve [PORT] "}) {
        EXPECT_NE(result.out.find(named), std::string::npos) << named << " in\n" << result.out;
    }
    for (const char* parsers : {"TEXT", "UINT", "=0", "=1", "REQUIRED", "Excludes"}) {
        EXPECT_EQ(result.out.find(parsers), std::string::npos) << parsers << " in\n" << result.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, Help, testing::ValuesIn(tools()), support::RowName());

} // namespace
} // namespace cli_test
