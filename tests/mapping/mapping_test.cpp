// The motion-to-command mapping: excess beyond the rest band, dead band, steps, bound,
// precedence of the y axis, and the pacing delay.
#include "main.h"
#include "support/firmware_fixture.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// One call of the mapping: the rates it sees and what it must leave behind.
struct Call {
    float gz;
    float gy;
    int16_t newzval;
    int16_t mov1;
    int16_t movFB;
    int code;
};

class Mapping : public support::FirmwareTest {
  protected:
    void SetUp() override {
        support::FirmwareTest::SetUp();
        min_zval = -2;
        max_zval = 1;
        min_yval = -1;
        max_yval = 2;
    }

    static void expect_calls(const std::vector<Call>& calls) {
        int n = 0;
        for (const auto& call : calls) {
            ++n;
            Gz = call.gz;
            Gy = call.gy;
            const int code = Gyro2Mov();
            EXPECT_EQ(newzval, call.newzval) << "call " << n;
            EXPECT_EQ(mov1, call.mov1) << "call " << n;
            EXPECT_EQ(movFB, call.movFB) << "call " << n;
            EXPECT_EQ(code, call.code) << "call " << n;
            EXPECT_EQ(BV, code) << "call " << n;
        }
    }
};

// A steady turn climbs by half its excess per sample, is held near the bound and keeps its
// command after the turn eases off.
TEST_F(Mapping, SteadyTurnThenEasingOff) {
    expect_calls({
        {50.0F, 0.0F, 49, 24, 24, MOV_NEUTRAL},
        {50.0F, 0.0F, 49, 24, 48, MOV_NEUTRAL},
        {50.0F, 0.0F, 49, 24, 72, MOV_NEUTRAL},
        {50.0F, 0.0F, 49, 24, 96, MOV_NEUTRAL},
        {50.0F, 0.0F, 49, 24, 120, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 144, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 168, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 192, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 216, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 240, MOV_FB_PLUS},
        {50.0F, 0.0F, 49, 24, 264, MOV_FB_PLUS}, // 240 lies within the bound: step added
        {50.0F, 0.0F, 49, 24, 240, MOV_FB_PLUS}, // 264 lies beyond it: set back, no step
        {50.0F, 0.0F, 49, 24, 264, MOV_FB_PLUS},
        {12.0F, 0.0F, 11, 5, 240, MOV_FB_PLUS},
        {5.0F, 0.0F, 4, 0, 240, MOV_FB_PLUS},
        {0.0F, 0.0F, 0, 0, 240, MOV_FB_PLUS}, // inside the band: no excess, accumulator holds
    });
}

// A turn that has ended must not go on integrating: a resting device stays where the turn
// left it (the excess of a rate inside its band is 0, not the last excess outside it).
TEST_F(Mapping, AbruptStopHoldsTheAccumulator) {
    std::vector<Call> calls{{30.0F, 0.0F, 29, 14, 14, MOV_NEUTRAL}};
    calls.insert(calls.end(), 40, {0.0F, 0.0F, 0, 0, 14, MOV_NEUTRAL});
    expect_calls(calls);
}

// Excesses of 10 or less either way move nothing; truncation and division go toward zero.
TEST_F(Mapping, DeadBandAndTruncationTowardZero) {
    expect_calls({
        {11.9F, 0.0F, 10, 0, 0, MOV_NEUTRAL},
        {12.0F, 0.0F, 11, 5, 5, MOV_NEUTRAL},
        {-12.9F, 0.0F, -10, 0, 5, MOV_NEUTRAL},
        {-13.0F, 0.0F, -11, -5, 0, MOV_NEUTRAL},
        {-14.0F, 0.0F, -12, -6, -6, MOV_NEUTRAL},
    });
}

// The y rate drives movLR against its own band edges.
TEST_F(Mapping, YAxisDrivesLeftRight) {
    const std::vector<int16_t> expected{-19, -38, -57, -76, -95, -114};
    for (std::size_t n = 0; n < expected.size(); ++n) {
        Gy = -40.0F;
        Gz = 0.0F;
        const int code = Gyro2Mov();
        EXPECT_EQ(newyval, -39);
        EXPECT_EQ(mov2, -19);
        EXPECT_EQ(movLR, expected[n]) << "call " << n + 1;
        EXPECT_EQ(code, n < 5 ? MOV_NEUTRAL : MOV_LR_MINUS) << "call " << n + 1;
    }
    EXPECT_EQ(movFB, 0);
}

struct Precedence {
    const char* name;
    int16_t movFB;
    int16_t movLR;
    int code;
};

class MappingPrecedence : public Mapping, public testing::WithParamInterface<Precedence> {};

// The y accumulator wins; z decides only while y lies within the threshold (both ends in).
TEST_P(MappingPrecedence, SelectsTheCode) {
    movFB = GetParam().movFB;
    movLR = GetParam().movLR;
    Gz = 0.0F;
    Gy = 0.0F;
    EXPECT_EQ(Gyro2Mov(), GetParam().code);
    EXPECT_EQ(movFB, GetParam().movFB);
    EXPECT_EQ(movLR, GetParam().movLR);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MappingPrecedence,
    testing::Values(Precedence{"LeftRightWinsOverForward", 120, -130, MOV_LR_MINUS},
                    Precedence{"ForwardWithLeftRightAtItsThreshold", 150, -100, MOV_FB_PLUS},
                    Precedence{"BackWithLeftRightAtItsThreshold", -150, 100, MOV_FB_MINUS},
                    Precedence{"BothAtTheirThresholds", 100, -100, MOV_NEUTRAL},
                    Precedence{"BothJustBeyondPositive", 101, 101, MOV_LR_PLUS},
                    Precedence{"BothJustBeyondNegative", -101, -101, MOV_LR_MINUS},
                    Precedence{"BackJustBeyondAlone", -101, 0, MOV_FB_MINUS}),
    support::RowName());

struct Bound {
    const char* name;
    int16_t movFB;
    float gz;
    std::vector<int16_t> after; // movFB after each call
};

class MappingBound : public Mapping, public testing::WithParamInterface<Bound> {};

// The bound is tested before the step: within it (ends included) the step is added, beyond it
// the accumulator is set back to 240 in magnitude whatever the step's sign.
TEST_P(MappingBound, HoldsTheAccumulatorNearTheBound) {
    movFB = GetParam().movFB;
    for (const int16_t expected : GetParam().after) {
        Gz = GetParam().gz;
        Gy = 0.0F;
        (void)Gyro2Mov();
        EXPECT_EQ(movFB, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MappingBound,
    testing::Values(Bound{"BeyondIsSetBackWhateverTheStep", 262, -60.0F, {240, 211}},
                    Bound{"BeyondHoldsWithoutAStep", 264, 0.0F, {264, 264}},
                    Bound{"AtTheBoundTheStepIsAdded", 250, 50.0F, {274}},
                    Bound{"AtTheNegativeBoundTheStepIsAdded", -250, -51.0F, {-274, -240}}),
    support::RowName());

// With the empty band of reset both excess tests hold and the upper edge, tested second, wins.
TEST_F(Mapping, EmptyBandOfResetTakesTheUpperEdge) {
    min_zval = 128;
    max_zval = -128;
    min_yval = 128;
    max_yval = -128;
    Gz = 0.0F;
    Gy = 0.0F;
    (void)Gyro2Mov();
    EXPECT_EQ(newzval, 128);
    EXPECT_EQ(newyval, 128);
    EXPECT_EQ(mov1, 64);
    EXPECT_EQ(mov2, 64);
    EXPECT_EQ(movFB, 64);
    EXPECT_EQ(movLR, 64);
}

// The mapping's delay is part of the loop's pacing: more than 10 and at most 11 ms.
TEST_F(Mapping, BlocksTenToElevenMilliseconds) {
    for (int n = 0; n < 5; ++n) {
        const auto start = now_ns();
        (void)Gyro2Mov();
        const auto took = now_ns() - start;
        EXPECT_GT(took, 10'000'000);
        EXPECT_LE(took, 11'000'000);
    }
}

} // namespace
