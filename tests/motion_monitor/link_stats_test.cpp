// The link's statistics in virtual time: bytes fed to the monitor at the times a clock the test
// sets gives, and the figures checked against the same gaps worked out here a second way (two
// passes, where the monitor keeps running sums).
#include "monitor/clock.h"
#include "monitor/monitor.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <sstream>
#include <vector>

namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

class FakeClock final : public monitor::Clock {
  public:
    [[nodiscard]] trace::Nanoseconds now() const override { return now_; }
    void advance(trace::Nanoseconds by) { now_ += by; }

  private:
    trace::Nanoseconds now_ = 7'000 * MS; // any origin: times count from the first byte
};

struct Arrival {
    trace::Nanoseconds after; // since the byte before
    uint8_t byte;
};

struct Link {
    const char* name;
    std::vector<Arrival> arrivals;
};

std::vector<Arrival> every(trace::Nanoseconds period, int count, uint8_t byte) {
    return std::vector<Arrival>(static_cast<std::size_t>(count), Arrival{period, byte});
}

std::vector<Arrival> operator+(std::vector<Arrival> a, const std::vector<Arrival>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class LinkStatistics : public testing::TestWithParam<Link> {
  protected:
    void SetUp() override {
        for (const Arrival& arrival : GetParam().arrivals) {
            clock_.advance(arrival.after);
            monitor_.receive(&arrival.byte, 1);
        }
        for (std::size_t n = 1; n < log_.bytes.size(); ++n) {
            periods_.push_back(static_cast<double>(log_.bytes[n].time - log_.bytes[n - 1].time));
        }
    }

    FakeClock clock_;
    std::ostringstream out_;
    support::Recorder log_;
    monitor::Monitor monitor_{clock_, out_, &log_};
    std::vector<double> periods_;
};

TEST_P(LinkStatistics, MatchTheLoggedTimes) {
    const monitor::LinkStats& stats = monitor_.stats();
    ASSERT_EQ(stats.bytes(), GetParam().arrivals.size());
    ASSERT_EQ(log_.bytes.front().time, 0) << "times count from the first byte";
    const auto n = static_cast<double>(periods_.size());
    const double mean = std::accumulate(periods_.begin(), periods_.end(), 0.0) / n;
    double squares = 0.0;
    for (const double period : periods_) {
        squares += (period - mean) * (period - mean);
    }
    EXPECT_NEAR(*stats.mean_period(), mean, 1.0);
    EXPECT_NEAR(*stats.jitter(), std::sqrt(squares / n), 1.0);
    EXPECT_EQ(static_cast<double>(*stats.longest_gap()),
              *std::max_element(periods_.begin(), periods_.end()));
    EXPECT_NEAR(*stats.bytes_per_second(), 1e9 / mean, 1e-6);
    std::array<uint64_t, 3> classes{};
    for (const double period : periods_) {
        const bool near_38 = std::abs(period - 38e6) < 0.5e6;
        const bool near_39 = std::abs(period - 39e6) < 0.5e6;
        ++classes.at(near_38 ? 0 : near_39 ? 1 : 2);
    }
    EXPECT_EQ(stats.period_classes(), classes);
    for (uint8_t byte = 0; byte < 6; ++byte) {
        const auto count = std::count_if(log_.bytes.begin(), log_.bytes.end(), [byte](auto& b) {
            return std::min<uint8_t>(b.value, 5) == byte;
        });
        EXPECT_DOUBLE_EQ(stats.share(byte), static_cast<double>(count) / (n + 1)) << int{byte};
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LinkStatistics,
    testing::Values(Link{"SteadyAt38ms", every(38 * MS, 40, 0)},
                    Link{"SomeReadsRunPastTheirTick",
                         every(38 * MS, 10, 0) + every(39 * MS, 3, 3) + every(38 * MS, 10, 3)},
                    Link{"PeriodsAtTheClassEdges",
                         every(38 * MS, 2, 0) + every(38 * MS + MS / 2, 1, 0) +
                             every(39 * MS + MS / 2 - 1, 1, 0) + every(37 * MS + MS / 2 + 1, 1, 0) +
                             every(37 * MS + MS / 2, 1, 0)},
                    Link{"ADropout",
                         every(38 * MS, 10, 1) + every(450 * MS, 1, 1) + every(38 * MS, 10, 4)},
                    Link{"BytesThatAreNoCommand",
                         every(38 * MS, 5, 2) + every(38 * MS, 5, 0xA5) + every(38 * MS, 5, 7)}),
    support::RowName());

// A board that barely talks: no period without two bytes, and the shares of nothing are zero.
TEST(LinkStatistics, HaveNoPeriodBelowTwoBytes) {
    FakeClock clock;
    std::ostringstream out;
    monitor::Monitor monitor(clock, out, nullptr);
    EXPECT_DOUBLE_EQ(monitor.stats().share(0), 0.0);
    const uint8_t byte = 1;
    monitor.receive(&byte, 1);
    EXPECT_FALSE(monitor.stats().mean_period());
    EXPECT_FALSE(monitor.stats().bytes_per_second());
    monitor.finish(0);
    EXPECT_NE(out.str().find("bytes         1\n"), std::string::npos) << out.str();
    EXPECT_EQ(out.str().find("period"), std::string::npos) << out.str();
}

// The lines a person reads: runs of equal codes timed from the first byte, a byte that is no
// command flagged, and the statistics after the end line.
TEST(MonitorLines, ShowRunsThenTheEndThenTheStatistics) {
    FakeClock clock;
    std::ostringstream out;
    support::Recorder log;
    monitor::Monitor monitor(clock, out, &log);
    const std::vector<uint8_t> burst{0, 0, 9};
    monitor.receive(burst.data(), burst.size()); // one read: one time for all
    clock.advance(38 * MS);
    const uint8_t turn = 3;
    monitor.receive(&turn, 1);
    clock.advance(12 * MS);
    monitor.finish(0);
    EXPECT_EQ(log.bytes.size(), 4U);
    EXPECT_EQ(log.bytes[2].time, 0);
    EXPECT_EQ(log.bytes[3].time, 38 * MS);
    EXPECT_EQ(log.ends, std::vector<trace::Nanoseconds>{50 * MS});
    const std::string text = out.str();
    for (const char* line :
         {"    0.000000 s  0x00  MOV_NEUTRAL   2\n",
          "    0.000000 s  0x09  unknown       1  not a command\n",
          "    0.038000 s  0x03  MOV_LR_PLUS   1\n", "    0.050000 s  end of input\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    }
    EXPECT_LT(text.find("end of input"), text.find("bytes         4 in 0.038 s")) << text;
}

} // namespace
