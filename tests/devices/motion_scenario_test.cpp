#include <devices/motion_scenario.h>

#include "support/row_name.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace devices {
namespace {

constexpr Nanoseconds MS = 1'000'000;

MotionScenario parse(const std::string& text) {
    std::istringstream in(text);
    return MotionScenario::parse(in);
}

// The error a call throws; a failure of the test when it throws none.
template <typename Call> ScenarioError error_of(Call call) {
    try {
        call();
    } catch (const ScenarioError& e) {
        return e;
    }
    ADD_FAILURE() << "accepted";
    return {0, "nothing thrown"};
}

struct BadInput {
    const char* name;
    std::string text;
    uint64_t line;
    const char* message;
};

class ScenarioRejects : public testing::TestWithParam<BadInput> {};

TEST_P(ScenarioRejects, NamesTheLineAndTheFault) {
    const auto& c = GetParam();
    const auto error = error_of([&] { parse(c.text); });
    EXPECT_EQ(error.line(), c.line);
    const std::string message = error.what();
    EXPECT_EQ(message.rfind("line " + std::to_string(c.line) + ": ", 0), 0U) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
}

constexpr const char* HEADER = "t_s,gx_dps,gy_dps,gz_dps\n";

INSTANTIATE_TEST_SUITE_P(
    Malformed, ScenarioRejects,
    testing::Values(
        BadInput{"empty input", "", 1, "empty file"},
        BadInput{"only comments", "# nothing\n\n", 3, "empty file"},
        BadInput{"header without rows", "t_s,gx_dps,gy_dps,gz_dps\n# c\n", 3, "no data rows"},
        BadInput{"wrong header name", "t,gx_dps,gy_dps,gz_dps\n0,0,0,0\n", 1, "bad header"},
        BadInput{"header in other order", "t_s,gy_dps,gx_dps,gz_dps\n0,0,0,0\n", 1, "bad header"},
        BadInput{"header missing a column", "t_s,gx_dps,gy_dps\n0,0,0\n", 1, "bad header"},
        BadInput{"data where the header belongs", "0,1,2,3\n", 1, "bad header"},
        BadInput{"too few fields", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2\n", 2,
                 "wrong field count: 3 fields, expected 4"},
        BadInput{"too many fields", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2,3,4\n", 2,
                 "wrong field count: 5"},
        BadInput{"trailing comma", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2,3,\n", 2, "wrong field count"},
        BadInput{"word for a rate", "t_s,gx_dps,gy_dps,gz_dps\n0,1,abc,3\n", 2,
                 "gy_dps is not a number: 'abc'"},
        BadInput{"empty field", "t_s,gx_dps,gy_dps,gz_dps\n0,,2,3\n", 2, "gx_dps is not a number"},
        BadInput{"number with junk", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2,3x\n", 2,
                 "gz_dps is not a number: '3x'"},
        BadInput{"time not a number", "t_s,gx_dps,gy_dps,gz_dps\nzero,1,2,3\n", 2,
                 "t_s is not a number"},
        BadInput{"infinite rate", "t_s,gx_dps,gy_dps,gz_dps\n0,inf,2,3\n", 2,
                 "gx_dps is not finite"},
        BadInput{"nan rate", "t_s,gx_dps,gy_dps,gz_dps\n0,1,nan,3\n", 2, "gy_dps is not finite"},
        BadInput{"rate overflowing a double", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2,1e999\n", 2,
                 "gz_dps is out of range: '1e999'"},
        BadInput{"rate underflowing a double", "t_s,gx_dps,gy_dps,gz_dps\n0,1,2,1e-400\n", 2,
                 "gz_dps is out of range: '1e-400'"},
        BadInput{"line beyond the length limit", std::string(HEADER) + std::string(5000, '7'), 2,
                 "line longer than 4096 bytes"},
        BadInput{"binary bytes are escaped",
                 std::string(HEADER) + std::string("0,1,\0\x01\xFF,3", 9), 2,
                 "gy_dps is not a number: '\\x00\\x01\\xFF'"},
        BadInput{"a long field is cut short",
                 std::string(HEADER) + "0,1," + std::string(1000, 'z') + ",3\n", 2,
                 "gy_dps is not a number: 'zzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzzz...'"},
        BadInput{"negative time", "t_s,gx_dps,gy_dps,gz_dps\n-0.5,1,2,3\n", 2, "negative time"},
        BadInput{"time out of range", "t_s,gx_dps,gy_dps,gz_dps\n1e12,1,2,3\n", 2, "out of range"},
        BadInput{"repeated time", "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n# c\n1,1,1,1\n1,2,2,2\n", 5,
                 "time not increasing"},
        BadInput{"time going back", "t_s,gx_dps,gy_dps,gz_dps\n2,0,0,0\n1,1,1,1\n", 3,
                 "time not increasing"},
        BadInput{"bad row after good ones", "t_s,gx_dps,gy_dps,gz_dps\n0,0,0,0\n1,1,1,1\n2,1,1\n",
                 4, "wrong field count"}),
    support::RowName());

TEST(ScenarioParse, AcceptsCommentsBlankLinesSpacesAndCrLf) {
    const auto scenario = parse("# motion\r\nt_s, gx_dps ,gy_dps,gz_dps\r\n\r\n# rest\r\n"
                                "0,1.5,-2,3e1\r\n 0.038 ,4,5,6\r\n");
    ASSERT_EQ(scenario.rows().size(), 2U);
    EXPECT_EQ(scenario.rows()[0].time, 0);
    EXPECT_EQ(scenario.rows()[0].rates, (Rates{1.5, -2.0, 30.0}));
    EXPECT_EQ(scenario.rows()[1].time, 38 * MS);
    EXPECT_EQ(scenario.rows()[1].rates, (Rates{4.0, 5.0, 6.0}));
}

TEST(ScenarioRates, ZeroBeforeFirstRowLinearBetweenHeldAfterLast) {
    const auto scenario = parse(std::string(HEADER) + "1,10,-10,0\n3,30,10,100\n4,0,0,0\n");
    EXPECT_EQ(scenario.rates(0), (Rates{}));
    EXPECT_EQ(scenario.rates(1000 * MS - 1), (Rates{}));
    EXPECT_EQ(scenario.rates(1000 * MS), (Rates{10.0, -10.0, 0.0}));
    EXPECT_EQ(scenario.rates(1500 * MS), (Rates{15.0, -5.0, 25.0}));
    EXPECT_EQ(scenario.rates(2000 * MS), (Rates{20.0, 0.0, 50.0}));
    EXPECT_EQ(scenario.rates(3000 * MS), (Rates{30.0, 10.0, 100.0}));
    EXPECT_EQ(scenario.rates(3500 * MS), (Rates{15.0, 5.0, 50.0}));
    EXPECT_EQ(scenario.rates(4000 * MS), (Rates{}));
    EXPECT_EQ(scenario.rates(3'600'000 * MS), (Rates{}));
}

TEST(ScenarioRates, ConstantSegmentGivesTheRowValueExactly) {
    const auto scenario = parse(std::string(HEADER) + "0,0.1,0.2,0.3\n7,0.1,0.2,0.3\n");
    for (Nanoseconds t = 0; t < 7000 * MS; t += 333 * MS + 1) {
        EXPECT_EQ(scenario.rates(t), (Rates{0.1, 0.2, 0.3})) << t;
    }
}

TEST(ScenarioRates, DefaultScenarioIsAtRest) {
    EXPECT_EQ(MotionScenario{}.rates(MS), (Rates{}));
}

class ScenarioFile : public testing::Test {
  protected:
    void write(const std::string& text) const { std::ofstream(path_) << text; }

    support::Scratch scratch_{"scenario_file"};
    std::filesystem::path path_ = scratch_.file("scenario.csv");
};

TEST_F(ScenarioFile, LoadsTheSameAsTheStream) {
    write(std::string(HEADER) + "0,1,2,3\n0.5,4,5,6\n");
    const auto scenario = MotionScenario::load(path_);
    ASSERT_EQ(scenario.rows().size(), 2U);
    EXPECT_EQ(scenario.rates(250 * MS), (Rates{2.5, 3.5, 4.5}));
}

TEST_F(ScenarioFile, ErrorNamesTheFileAndLine) {
    write(std::string(HEADER) + "0,1,2,3\n0.5,4,five,6\n");
    const auto error = error_of([&] { MotionScenario::load(path_); });
    EXPECT_EQ(error.line(), 3U);
    EXPECT_EQ(std::string(error.what()),
              path_.string() + ": line 3: gy_dps is not a number: 'five'");
}

TEST_F(ScenarioFile, MissingFileIsRejected) {
    const auto error = error_of([&] { MotionScenario::load(path_); });
    EXPECT_EQ(error.line(), 0U);
    EXPECT_EQ(std::string(error.what()),
              path_.string() + ": cannot open: No such file or directory");
}

TEST_F(ScenarioFile, DirectoryIsRejected) {
    const auto error = error_of([&] { MotionScenario::load(scratch_.dir()); });
    EXPECT_NE(std::string(error.what()).find(": is a directory"), std::string::npos);
}

// A character device is read as a stream, within the limits: an endless run of NUL bytes is
// refused at the line limit instead of being read for ever.
TEST(ScenarioStream, EndlessBinaryDeviceIsRefusedAtTheLineLimit) {
    const auto error = error_of([] { MotionScenario::load("/dev/zero"); });
    EXPECT_EQ(std::string(error.what()), "/dev/zero: line 1: line longer than 4096 bytes");
}

// Endless comment lines, each within the line limit: refused once the input passes its size
// limit.
TEST(ScenarioStream, EndlessCommentLinesAreRefusedAtTheSizeLimit) {
    class Comments final : public std::streambuf {
      public:
        Comments() {
            line_.front() = '#';
            line_.back() = '\n';
        }

      protected:
        int_type underflow() override {
            setg(line_.data(), line_.data(), line_.data() + line_.size());
            return traits_type::to_int_type(line_[0]);
        }

      private:
        std::array<char, MotionScenario::MAX_LINE_LENGTH> line_{};
    } comments;
    std::istream in(&comments);
    const auto error = error_of([&] { MotionScenario::parse(in); });
    EXPECT_NE(std::string(error.what()).find("input larger than 64 MiB"), std::string::npos)
        << error.what();
    EXPECT_EQ(error.line(), MotionScenario::MAX_INPUT_BYTES / MotionScenario::MAX_LINE_LENGTH + 1);
}

// A FIFO is how a live source arrives: it is read as it is written.
TEST_F(ScenarioFile, FifoIsReadAsAStream) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    std::thread writer([this] { write(std::string(HEADER) + "0,1,2,3\n"); });
    const auto scenario = MotionScenario::load(path_);
    writer.join();
    ASSERT_EQ(scenario.rows().size(), 1U);
    EXPECT_EQ(scenario.rows()[0].rates, (Rates{1.0, 2.0, 3.0}));
}

TEST(ScenarioParse, AcceptsAByteOrderMark) {
    const auto scenario = parse("\xEF\xBB\xBFt_s,gx_dps,gy_dps,gz_dps\n0,1,2,3\n");
    ASSERT_EQ(scenario.rows().size(), 1U);
}

} // namespace
} // namespace devices
