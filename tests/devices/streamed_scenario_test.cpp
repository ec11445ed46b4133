// A scenario read as a stream: the reader takes a row's bytes and no more, so that a live
// producer is never waited on for a row the run does not need yet; a streamed scenario pulls rows
// only up to the time asked for, keeps only the rows around it, and shows the same rates as the
// same rows read whole, holding the last rates once the stream has ended.
#include <devices/motion_scenario.h>
#include <devices/scenario_reader.h>

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace devices {
namespace {

constexpr Nanoseconds MS = 1'000'000;

const std::string ROWS = "t_s,gx_dps,gy_dps,gz_dps\n"
                         "# rest, then a turn\n"
                         "1,0,0,0\n"
                         "2,0,0,60\n"
                         "2.5,10,-20,60\n"
                         "4,5,0,-5\n";

// Hands out its text one byte per read, and keeps how far it has been read.
class Trickle final : public std::streambuf {
  public:
    explicit Trickle(std::string text) : text_(std::move(text)) {}
    [[nodiscard]] std::size_t taken() const { return taken_; }

  protected:
    int_type underflow() override {
        if (taken_ == text_.size()) {
            return traits_type::eof();
        }
        char* at = &text_[taken_++];
        setg(at, at, at + 1);
        return traits_type::to_int_type(*at);
    }

  private:
    std::string text_;
    std::size_t taken_ = 0;
};

TEST(ScenarioReader, TakesEachRowsBytesAndNoMore) {
    Trickle input(ROWS);
    ScenarioReader reader(input, std::nullopt);
    for (const char* row_end : {"1,0,0,0\n", "2,0,0,60\n", "2.5,10,-20,60\n", "4,5,0,-5\n"}) {
        ASSERT_TRUE(reader.next()) << row_end;
        EXPECT_EQ(input.taken(), ROWS.find(row_end) + std::string(row_end).size()) << row_end;
    }
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.line_no(), 6U);
}

TEST(ScenarioReader, RefusesAStreamWhereTheFileWouldBe) {
    std::istringstream in(std::string(ROWS) + "3,0,0,0\n");
    ScenarioReader reader(*in.rdbuf(), std::nullopt);
    for (int row = 0; row < 4; ++row) {
        ASSERT_TRUE(reader.next());
    }
    try {
        (void)reader.next();
        ADD_FAILURE() << "accepted";
    } catch (const ScenarioError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "line 7: time not increasing: '3' s is not after the row before");
    }
}

// Rows from a list, counting how many were pulled.
class Rows final : public MotionScenario::RowSource {
  public:
    Rows(std::vector<MotionScenario::Row> rows, unsigned& pulled)
        : rows_(std::move(rows)), pulled_(pulled) {}
    std::optional<MotionScenario::Row> next() override {
        if (pulled_ == rows_.size()) {
            return std::nullopt;
        }
        return rows_[pulled_++];
    }

  private:
    std::vector<MotionScenario::Row> rows_;
    unsigned& pulled_;
};

MotionScenario whole() {
    std::istringstream in(ROWS);
    return MotionScenario::parse(in);
}

MotionScenario streamed(unsigned& pulled) {
    return MotionScenario::streamed(std::make_unique<Rows>(whole().rows(), pulled));
}

struct Pull {
    const char* name;
    Nanoseconds time;
    unsigned pulled;
};

class StreamedPull : public testing::TestWithParam<Pull> {};

TEST_P(StreamedPull, TakesRowsUpToTheFirstAtOrAfterTheTime) {
    unsigned pulled = 0;
    const MotionScenario scenario = streamed(pulled);
    EXPECT_EQ(pulled, 0U) << "read before it was asked";
    EXPECT_EQ(scenario.rates(GetParam().time), whole().rates(GetParam().time));
    EXPECT_EQ(pulled, GetParam().pulled);
}

INSTANTIATE_TEST_SUITE_P(Table, StreamedPull,
                         testing::Values(Pull{"AtReset", 0, 1},
                                         Pull{"AtTheFirstRow", 1'000 * MS, 1},
                                         Pull{"JustAfterTheFirstRow", 1'000 * MS + 1, 2},
                                         Pull{"BetweenRows", 2'200 * MS, 3},
                                         Pull{"AtTheLastRow", 4'000 * MS, 4},
                                         Pull{"AfterTheLastRow", 4'000 * MS + 1, 4}),
                         support::RowName());

TEST(StreamedScenario, ShowsTheRatesOfTheWholeFileAndKeepsOnlyTheRowsAround) {
    unsigned pulled = 0;
    const MotionScenario scenario = streamed(pulled);
    const MotionScenario file = whole();
    for (Nanoseconds time = 0; time <= 6'000 * MS; time += 125 * MS / 10) {
        ASSERT_EQ(scenario.rates(time), file.rates(time)) << time;
        EXPECT_LE(scenario.rows().size(), 2U) << time;
    }
    EXPECT_EQ(scenario.rates(1'000'000 * MS), (Rates{5.0, 0.0, -5.0})) << "the last rates hold";
}

TEST(StreamedScenario, EndedBeforeAnyRowIsAtRest) {
    unsigned pulled = 0;
    const MotionScenario scenario = MotionScenario::streamed(
        std::make_unique<Rows>(std::vector<MotionScenario::Row>{}, pulled));
    EXPECT_EQ(scenario.rates(5'000 * MS), Rates{});
}

} // namespace
} // namespace devices
