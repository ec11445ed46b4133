// USART2: the baud divider, byte timing on the line, and the transmit failures.
#include "sim_fixture.h"
#include "support/recorder.h"
#include "support/row_name.h"

#include <array>

namespace sim_test {
namespace {

using sim_test::PrintTo; // found by the tables' printing

constexpr sim::Picoseconds BIT_9600 = 104'162'500U; // 8333 kernel clocks at 80 MHz
constexpr sim::Nanoseconds FRAME_9600 = 1'041'625;  // 10 bits

class UartTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        start_at_80mhz();
        sim::add_sink(recorder_);
    }

    HAL_StatusTypeDef init(uint32_t baud) {
        handle_.Instance = USART2;
        handle_.Init.BaudRate = baud;
        handle_.Init.Mode = UART_MODE_TX;
        return HAL_UART_Init(&handle_);
    }

    void expect_ready() const {
        EXPECT_EQ(handle_.gState, HAL_UART_STATE_READY);
        EXPECT_EQ(handle_.Lock, HAL_UNLOCKED);
    }

    UART_HandleTypeDef handle_{};
    support::Recorder recorder_;
};

// Catches a divider truncated instead of rounded, or computed from another clock.
TEST_F(UartTest, InitProgramsTheDividerFromTheKernelClock) {
    ASSERT_EQ(init(9600), HAL_OK);
    EXPECT_EQ(sim::usart2().brr, 8333U);
    EXPECT_EQ(sim::usart2().bit_period, BIT_9600);
    expect_ready();
}

// Catches start bits at the wrong time, a call that returns before the last stop bit, or frames
// that overlap or leave gaps.
TEST_F(UartTest, EachByteTakesTenBitTimesBackToBack) {
    ASSERT_EQ(init(9600), HAL_OK);
    const std::array<uint8_t, 3> bytes = {0x00, 0x04, 0x02};
    const sim::Nanoseconds start = sim::now();
    ASSERT_EQ(HAL_UART_Transmit(&handle_, bytes.data(), 3, 100), HAL_OK);
    EXPECT_EQ(sim::now() - start, 3 * FRAME_9600);
    ASSERT_EQ(recorder_.bytes.size(), 3U);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(recorder_.bytes[i].time, start + static_cast<sim::Nanoseconds>(i) * FRAME_9600);
        EXPECT_EQ(recorder_.bytes[i].value, bytes.at(i));
        EXPECT_EQ(recorder_.bytes[i].bit_period, BIT_9600);
    }
    expect_ready();
}

// Catches a held line that hangs, returns early, reports another status or sends anything,
// and a handle left busy afterwards.
TEST_F(UartTest, HeldLineTimesOutJustOver100MsAndRecovers) {
    ASSERT_EQ(init(9600), HAL_OK);
    sim::faults().uart_line_held = true;
    const uint8_t byte = 0x01;
    const sim::Nanoseconds start = sim::now();
    EXPECT_EQ(HAL_UART_Transmit(&handle_, &byte, 1, 100), HAL_TIMEOUT);
    EXPECT_GT(sim::now() - start, 100 * MS);
    EXPECT_LE(sim::now() - start, 101 * MS);
    EXPECT_TRUE(recorder_.bytes.empty());
    expect_ready();
    sim::faults().uart_line_held = false;
    EXPECT_EQ(HAL_UART_Transmit(&handle_, &byte, 1, 100), HAL_OK);
    EXPECT_EQ(recorder_.bytes.size(), 1U);
}

struct DividerCase {
    const char* name;
    uint32_t kernel_hz;
    uint32_t baud;
    HAL_StatusTypeDef status;
};

class Divider : public UartTest, public ::testing::WithParamInterface<DividerCase> {};

// Catches a divider computed from another clock than the injected kernel clock, at both ends
// of its range. (The limits at the board's 80 MHz are rows of the contract tables.)
TEST_P(Divider, MustLieBetween16And0xFFFF) {
    sim::faults().usart2_kernel_hz = GetParam().kernel_hz;
    EXPECT_EQ(init(GetParam().baud), GetParam().status);
    const uint8_t byte = 0;
    EXPECT_EQ(HAL_UART_Transmit(&handle_, &byte, 1, 100),
              GetParam().status == HAL_OK ? HAL_OK : HAL_BUSY);
}

INSTANTIATE_TEST_SUITE_P(Cases, Divider,
                         ::testing::Values(DividerCase{"slow_kernel", 100'000U, 9600, HAL_ERROR},
                                           DividerCase{"slow_kernel_lowest", 160'000U, 10'000U,
                                                       HAL_OK},
                                           DividerCase{"highest", 65'535U, 1, HAL_OK},
                                           DividerCase{"above_highest", 65'536U, 1, HAL_ERROR}),
                         support::RowName());

// Catches the hook skipped on a fresh handle: kernel clock, bus clock, pins and the interrupt
// line at priority 0.
TEST_F(UartTest, InitFromResetRunsTheHook) {
    ASSERT_EQ(init(9600), HAL_OK);
    EXPECT_NE(sim::clock_tree().apb1enr1 & RCC_APB1ENR1_USART2EN, 0U);
    EXPECT_EQ(sim::pin(sim::Port::A, 2).alternate, GPIO_AF7_USART2);
    EXPECT_TRUE(sim::nvic().irqs.at(USART2_IRQn).enabled);
    EXPECT_EQ(sim::nvic().irqs.at(USART2_IRQn).preempt_priority, 0U);
}

} // namespace
} // namespace sim_test
