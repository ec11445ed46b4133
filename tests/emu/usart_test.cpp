// USART2's transmitter at register level: TEACK after TE, the idle frame that TE sends first,
// TXE and TC in frame time from BRR and the kernel clock, and back-to-back frames.
#include "chip_fixture.h"
#include "emu/usart.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t CR1 = 0x00;
constexpr uint32_t BRR = 0x0C;
constexpr uint32_t ISR = 0x1C;
constexpr uint32_t ICR = 0x20;
constexpr uint32_t TDR = 0x28;
constexpr uint32_t ALL = 0xFFFFFFFFU;
constexpr uint32_t TC = 1U << 6;
constexpr uint32_t TXE = 1U << 7;
constexpr uint32_t TEACK = 1U << 21;
constexpr uint32_t BRR_9600_AT_4MHZ = 417;
constexpr emu::Picoseconds BIT = 417ULL * 250'000ULL; // 417 kernel clocks of 250 ns
constexpr emu::Picoseconds FRAME = 10 * BIT;

struct Sent {
    emu::Picoseconds time;
    uint8_t byte;
    emu::Picoseconds bit;
};

struct UsartTest : ChipFixture, testing::Test {
    emu::Usart usart{ctx, rcc};
    std::vector<Sent> sent;
    emu::Picoseconds enabled_at = 0;

    UsartTest() {
        usart.on_transmit([this](emu::Picoseconds t, uint8_t b, emu::Picoseconds bit) {
            sent.push_back({t, b, bit});
        });
        usart.write(BRR, BRR_9600_AT_4MHZ, ALL);
        usart.write(CR1, 0x9U, ALL); // UE, TE
        enabled_at = now();
    }
    uint32_t isr() { return usart.read(ISR).value(); }
};

// TEACK mirrored from TE at once, a byte sent at once, or TC left set by a TDR write would
// let a driver return before its byte is on the line.
TEST_F(UsartTest, FirstByteFollowsTheIdleFrameAndTcComesAfterItsStopBit) {
    EXPECT_EQ(isr() & TEACK, 0U);
    advance(2 * US);
    EXPECT_NE(isr() & TEACK, 0U);
    usart.write(TDR, 0x03, ALL);
    EXPECT_EQ(isr() & (TXE | TC), 0U);
    advance_to(enabled_at + FRAME - 1);
    EXPECT_TRUE(sent.empty()) << "a byte left before the idle frame ended";
    advance_to(enabled_at + FRAME);
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].time, enabled_at + FRAME);
    EXPECT_EQ(sent[0].byte, 0x03);
    EXPECT_EQ(sent[0].bit, BIT);
    EXPECT_NE(isr() & TXE, 0U);
    EXPECT_EQ(isr() & TC, 0U);
    advance_to(enabled_at + 2 * FRAME - 1);
    EXPECT_EQ(isr() & TC, 0U);
    advance_to(enabled_at + 2 * FRAME);
    EXPECT_NE(isr() & TC, 0U);
    usart.write(ICR, TC, ALL);
    EXPECT_EQ(isr() & TC, 0U);
}

// A byte written while the shifter is busy goes out right after it, with no gap.
TEST_F(UsartTest, SecondByteFollowsBackToBack) {
    usart.write(TDR, 0x01, ALL);
    advance_to(enabled_at + FRAME);
    usart.write(TDR, 0x02, ALL);
    advance_to(enabled_at + 3 * FRAME - 1);
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[1].time - sent[0].time, FRAME);
    EXPECT_EQ(isr() & TC, 0U);
    advance(1);
    EXPECT_NE(isr() & TC, 0U);
}

struct InterruptCase {
    std::string name;
    uint32_t enable; // CR1 bit
    uint32_t flag;   // ISR bit
};

class UsartInterrupt : public UsartTest, public testing::WithParamInterface<InterruptCase> {};

// Each enable raises USART2's line while its flag is set, and the line drops once a TDR write
// clears the flag; an enable the model drops would leave an interrupt-driven driver waiting.
TEST_P(UsartInterrupt, LineFollowsTheEnabledFlag) {
    const uint32_t cr1 = usart.read(CR1).value();
    ASSERT_NE(isr() & GetParam().flag, 0U);
    EXPECT_FALSE(nvic.level(emu::USART2_IRQ));
    usart.write(CR1, cr1 | GetParam().enable, ALL);
    EXPECT_NE(usart.read(CR1).value() & GetParam().enable, 0U) << "the enable did not stick";
    EXPECT_TRUE(nvic.level(emu::USART2_IRQ));
    usart.write(TDR, 0x01, ALL);
    EXPECT_EQ(isr() & GetParam().flag, 0U);
    EXPECT_FALSE(nvic.level(emu::USART2_IRQ));
}

INSTANTIATE_TEST_SUITE_P(Enables, UsartInterrupt,
                         testing::Values(InterruptCase{"txeie", 1U << 7, TXE},
                                         InterruptCase{"tcie", 1U << 6, TC}),
                         support::RowName());

} // namespace
