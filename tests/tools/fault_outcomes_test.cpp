// What the summary says the firmware sent after each fault, from the bytes alone: the code kept,
// the code it became, or no byte at all, over the span up to the next fault or the end.
#include "tools/fault_outcomes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tools {
namespace {

constexpr trace::Nanoseconds MS = 1'000'000;

devices::Fault lost(trace::Nanoseconds at) {
    return {.time = at, .kind = devices::Fault::Kind::SensorLost};
}

TEST(FaultOutcomes, SaysWhatFollowedEachFault) {
    FaultOutcomes outcomes;
    for (trace::Nanoseconds t = 0; t < 1'000 * MS; t += 38 * MS) {
        outcomes.byte(t, 0x01); // MOV_FB_PLUS up to 1 s
    }
    for (trace::Nanoseconds t = 1'000 * MS; t < 2'000 * MS; t += 38 * MS) {
        outcomes.byte(t, 0x00); // then MOV_NEUTRAL, and nothing after 2 s
    }
    EXPECT_EQ(outcomes.lines({lost(500 * MS), lost(800 * MS), lost(2'500 * MS)}, 3'000 * MS),
              (std::vector<std::string>{
                  "sensor lost at 0.500 s: the command stayed MOV_FB_PLUS for the 0.300 s until "
                  "the next fault",
                  "sensor lost at 0.800 s: the command became MOV_NEUTRAL at 1.000 s",
                  "sensor lost at 2.500 s: no byte followed in the remaining 0.500 s"}));
    EXPECT_TRUE(outcomes.lines({lost(3'000 * MS)}, 3'000 * MS).empty()) << "after the run's end";
}

} // namespace
} // namespace tools
