// The GPIO model and the record of PA8's level.
#include "sim_fixture.h"
#include "support/recorder.h"

namespace sim_test {
namespace {

class SimGpio : public SimTest {
  protected:
    static void make_pa8_output() {
        GPIO_InitTypeDef init{};
        init.Pin = GPIO_PIN_8;
        init.Mode = GPIO_MODE_OUTPUT_PP;
        init.Pull = GPIO_NOPULL;
        init.Speed = GPIO_SPEED_FREQ_LOW;
        HAL_GPIO_Init(GPIOA, &init);
    }
};

// Catches a latch write counted as a drive: the line goes from undriven straight to high when
// the pin becomes an output, without a low pulse and without an earlier event.
TEST_F(SimGpio, LatchWrittenBeforeOutputModeIsNotADrive) {
    support::Recorder recorder;
    sim::add_sink(recorder);
    __HAL_RCC_GPIOA_CLK_ENABLE();
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_SET);
    EXPECT_TRUE(sim::pa8_changes().empty());
    EXPECT_TRUE(sim::pin(sim::Port::A, 8).latch);
    EXPECT_FALSE(sim::pin(sim::Port::A, 8).driven());

    sim::advance_by(7 * US);
    make_pa8_output();
    ASSERT_EQ(sim::pa8_changes().size(), 1U);
    EXPECT_EQ(sim::pa8_changes()[0].time, 7 * US);
    EXPECT_TRUE(sim::pa8_changes()[0].level);
    ASSERT_EQ(recorder.levels.size(), 1U);
    EXPECT_EQ(recorder.levels[0].time, 7 * US);
    EXPECT_TRUE(recorder.levels[0].level);
}

// Catches repeated writes of the same level recorded as changes, and changes recorded at the
// wrong time.
TEST_F(SimGpio, RecordsEachChangeOfTheDrivenLevelWithItsTime) {
    __HAL_RCC_GPIOA_CLK_ENABLE();
    make_pa8_output();
    sim::advance_by(1 * MS);
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_RESET); // already low: no change
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_SET);
    sim::advance_by(1 * MS);
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_SET);
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_RESET);
    const std::vector<sim::LevelChange>& changes = sim::pa8_changes();
    ASSERT_EQ(changes.size(), 3U);
    EXPECT_EQ(changes[0].time, 0);
    EXPECT_FALSE(changes[0].level);
    EXPECT_EQ(changes[1].time, 1 * MS);
    EXPECT_TRUE(changes[1].level);
    EXPECT_EQ(changes[2].time, 2 * MS);
    EXPECT_FALSE(changes[2].level);
}

// Catches a port that takes writes while its bus clock is off.
TEST_F(SimGpio, PortWithoutClockIgnoresWrites) {
    HAL_GPIO_WritePin(GPIOA, GPIO_PIN_8, GPIO_PIN_SET);
    make_pa8_output();
    EXPECT_FALSE(sim::pin(sim::Port::A, 8).latch);
    EXPECT_EQ(sim::pin(sim::Port::A, 8).mode, GPIO_MODE_ANALOG);
    EXPECT_TRUE(sim::pa8_changes().empty());
}

// Catches a pin group configured only in part, or other pins touched.
TEST_F(SimGpio, InitConfiguresEveryPinOfTheGroupAndNoOther) {
    __HAL_RCC_GPIOA_CLK_ENABLE();
    GPIO_InitTypeDef init{};
    init.Pin = GPIO_PIN_9 | GPIO_PIN_10;
    init.Mode = GPIO_MODE_AF_OD;
    init.Speed = GPIO_SPEED_FREQ_VERY_HIGH;
    init.Alternate = GPIO_AF4_I2C1;
    HAL_GPIO_Init(GPIOA, &init);
    for (const unsigned i : {9U, 10U}) {
        EXPECT_EQ(sim::pin(sim::Port::A, i).mode, GPIO_MODE_AF_OD);
        EXPECT_EQ(sim::pin(sim::Port::A, i).alternate, GPIO_AF4_I2C1);
        EXPECT_EQ(sim::pin(sim::Port::A, i).speed, GPIO_SPEED_FREQ_VERY_HIGH);
    }
    EXPECT_EQ(sim::pin(sim::Port::A, 8).mode, GPIO_MODE_ANALOG);
    EXPECT_EQ(sim::pin(sim::Port::A, 13).mode, GPIO_MODE_AF_PP); // the debug port stays
}

} // namespace
} // namespace sim_test
