// Expectations on a run: each kind read from its line and checked against a small run told to
// the sink event by event, holding or broken with its reason and the events around the one that
// broke it; lines that are no expectation refused with their line number, the reason and an
// excerpt.
#include "support/row_name.h"
#include "tools/errors.h"
#include "tools/expectation_file.h"
#include "tools/expectations.h"
#include "tools/golden_log.h"
#include "tools/scratch_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;
constexpr trace::Picoseconds BIT = 104'166'667;

// A run of 2 s: PA8 high at once and low at 1 s, MOV_NEUTRAL every 38 ms from 1.011 s, a byte
// 0x01 at 1.5 s in place of one, movFB last 30; a halt in Error_Handler at 1.9 s if `halts`.
std::string verdict_of(const std::string& file, bool halts, bool& held) {
    std::istringstream in(file);
    tools::Expectations sink(tools::parse_expectations(in, "run.expect"), "run.expect");
    sink.pa8(40'000, true);
    sink.pa8(1000 * MS, false);
    for (trace::Nanoseconds t = 1011 * MS; t < 1900 * MS; t += 38 * MS) {
        sink.variables(t, trace::Variables{.movFB = 30});
        sink.tx(t, t == 1505 * MS ? 1 : 0, BIT);
    }
    if (halts) {
        sink.halt(1900 * MS, "Error_Handler");
    }
    sink.end(2000 * MS);
    std::ostringstream out;
    sink.verdict(out);
    held = sink.all_held();
    return out.str();
}

struct Row {
    const char* name;
    const char* line;
    bool halts;
    bool holds;
    const char* shown; // a part of the verdict
};

class Expectation : public testing::TestWithParam<Row> {};

TEST_P(Expectation, HoldsOrSaysWhyAndWhere) {
    bool held = false;
    const std::string verdict = verdict_of(GetParam().line, GetParam().halts, held);
    EXPECT_EQ(held, GetParam().holds) << verdict;
    EXPECT_NE(verdict.find(GetParam().shown), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Expectation,
    testing::Values(
        Row{"EdgeInItsSpan", "pa8 falls between 0.9 and 1.1 s", false, true,
            "pass  line 1: pa8 falls between 0.9 and 1.1 s"},
        Row{"EdgeInMilliseconds", "pa8 rises between 0 and 1 ms", false, true, "1 of 1 held"},
        Row{"EdgeElsewhere", "pa8 falls between 0.5 s and 0.8 s", false, false,
            "PA8 did not fall from 0.500000 to 0.800000 s (it did at 1.000000 s)\n"
            "              0.000040 s  PA8 high\n"
            "        >     1.000000 s  PA8 low\n"
            "              1.011000 s  byte 0x00 MOV_NEUTRAL\n"},
        Row{"BytesInTheirSpan", "bytes from 1.0 to 1.4 s are MOV_NEUTRAL", false, true,
            "1 of 1 held"},
        Row{"ByteByItsNumber", "bytes from 1.0 to 1.4 s are 0x00", false, true, "1 of 1 held"},
        Row{"AnotherByte", "bytes from 1.0 to 1.6 s are MOV_NEUTRAL", false, false,
            "byte 0x01 MOV_FB_PLUS, not 0x00 MOV_NEUTRAL\n"
            "              1.391000 s  byte 0x00 MOV_NEUTRAL\n"
            "              1.429000 s  byte 0x00 MOV_NEUTRAL\n"
            "              1.467000 s  byte 0x00 MOV_NEUTRAL\n"
            "        >     1.505000 s  byte 0x01 MOV_FB_PLUS\n"
            "              1.543000 s  byte 0x00 MOV_NEUTRAL\n"},
        Row{"NoByteInTheSpan", "bytes from 0.2 to 0.4 s are 0", false, false,
            "no byte sent from 0.200000 to 0.400000 s\n"},
        Row{"Commands", "bytes are commands", false, true, "1 of 1 held"},
        Row{"Period", "period 38 ms within 0.5 ms", false, true, "1 of 1 held"},
        Row{"PeriodOff", "period 40 ms within 1 ms", false, false,
            "38.000 ms after the byte before, not 40.000 +- 1.000 ms"},
        Row{"NoHalt", "no halt", false, true, "1 of 1 held"},
        Row{"AHalt", "no halt", true, false,
            "the firmware halted in Error_Handler\n"
            "              1.809000 s  byte 0x00 MOV_NEUTRAL\n"
            "              1.847000 s  byte 0x00 MOV_NEUTRAL\n"
            "              1.885000 s  byte 0x00 MOV_NEUTRAL\n"
            "        >     1.900000 s  halt in Error_Handler\n"
            "              2.000000 s  end of run\n"},
        Row{"HaltWhere", "halt in Error_Handler", true, true, "1 of 1 held"},
        Row{"HaltNever", "halt in Error_Handler", false, false,
            "the firmware did not halt\n"
            "              1.847000 s  byte 0x00 MOV_NEUTRAL\n"
            "              1.885000 s  byte 0x00 MOV_NEUTRAL\n"
            "        >     2.000000 s  end of run\n"},
        Row{"SensorSilent", "sensor identified", false, false,
            "the sensor sample reads failed (24): nothing on the bus"},
        Row{"AccumulatorEnds", "movFB ends between 0 and 30", false, true, "1 of 1 held"},
        Row{"AccumulatorBeyond", "movFB ends between -10 and 10", false, false,
            "movFB ended at 30"},
        Row{"CommentsAndBlanks",
            "# what the run must show\n\n  no halt   # at all\r\nbytes are commands\n", false, true,
            "2 of 2 held (run.expect)\n  pass  line 3: no halt\n  pass  line 4:"}),
    support::RowName());

// A stored log with a reset in it (a run the debugger reset) is matched row for row, the reset
// row too, and a reset where the stored log has none breaks it and shows in the verdict.
TEST(StoredLog, TakesTheResetRows) {
    const tools::ScratchFolder scratch("stored_log");
    const auto stored = scratch.file("stored.csv");
    std::ofstream(stored) << "time_ns,signal,value\n40000,pa8,1\n700000,reset,debugger\n"
                             "740000,pa8,1\n";
    for (const bool with_reset : {true, false}) {
        std::vector<tools::Expectation> expectations;
        expectations.push_back(tools::golden_log(stored, 0));
        tools::Expectations sink(std::move(expectations), stored.string());
        sink.pa8(40'000, true);
        sink.reset(700'000, with_reset ? "debugger" : "software");
        sink.pa8(740'000, true);
        sink.end(1'000'000);
        std::ostringstream verdict;
        sink.verdict(verdict);
        EXPECT_EQ(sink.all_held(), with_reset) << verdict.str();
        if (!with_reset) {
            EXPECT_NE(verdict.str().find(">     0.000700 s  reset (software)"), std::string::npos)
                << verdict.str();
        }
    }
}

struct Refused {
    const char* name;
    std::string file;
    const char* message;
};

class RefusedFile : public testing::TestWithParam<Refused> {};

TEST_P(RefusedFile, SaysWhichLineAndWhy) {
    std::istringstream in(GetParam().file);
    try {
        (void)tools::parse_expectations(in, "run.expect");
        FAIL() << "accepted";
    } catch (const tools::InputError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, RefusedFile,
    testing::Values(
        Refused{"Empty", "# nothing\n", "run.expect: no expectation in it"},
        Refused{"Unknown", "no halt\nbytes are fine\n",
                "run.expect: line 2: 'commands' should come next in 'bytes are fine'"},
        Refused{"NoUnit", "period 38 within 1 ms\n",
                "run.expect: line 1: not a unit (s or ms): 'within' in 'period 38 within 1 ms'"},
        Refused{
            "SpanBackwards", "bytes from 5 to 4 s are 1\n",
            "run.expect: line 1: the span ends before it begins in 'bytes from 5 to 4 s are 1'"},
        Refused{"NotACode", "bytes from 1 to 2 s are MOV_UP\n",
                "run.expect: line 1: not a command name or a byte: 'MOV_UP' in 'bytes from 1 to 2 "
                "s are MOV_UP'"},
        Refused{"NegativeTime", "pa8 rises between -1 and 1 s\n",
                "run.expect: line 1: not a time: '-1' in 'pa8 rises between -1 and 1 s'"},
        Refused{"BeyondTheLongestRun", "pa8 rises between 0 and 2e6 s\n",
                "run.expect: line 1: beyond the longest run (1e6 s) in 'pa8 rises between 0 and "
                "2e6 s'"},
        Refused{"MoreAfter", "no halt at all\n",
                "run.expect: line 1: more follows the expectation: 'at' in 'no halt at all'"},
        Refused{"EndsEarly", "movFB ends between 3\n",
                "run.expect: line 1: 'and' should come next in 'movFB ends between 3'"},
        Refused{"ControlBytes", "\x1b[2J\n",
                "run.expect: line 1: not an expectation: '\\x1B[2J' in '\\x1B[2J'"},
        Refused{"LineTooLong", std::string(5000, 'x'),
                "run.expect: line 1: line longer than 4096 bytes"}),
    support::RowName());

} // namespace
