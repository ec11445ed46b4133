// The USB device cell: set up, endpoint records prepared, left disconnected.
#include "sim_fixture.h"

namespace sim_test {
namespace {

class PcdTest : public SimTest {
  protected:
    void SetUp() override {
        SimTest::SetUp();
        start_at_80mhz();
        handle_.Instance = USB;
        handle_.Init.dev_endpoints = 8;
        handle_.Init.speed = PCD_SPEED_FULL;
        handle_.Init.phy_itface = PCD_PHY_EMBEDDED;
    }

    PCD_HandleTypeDef handle_{};
};

// Catches endpoint records left unprepared or numbered wrong, a connected device, or a hook
// that did not run on a fresh handle.
TEST_F(PcdTest, InitPreparesControlEndpointsAndStaysDisconnected) {
    ASSERT_EQ(HAL_PCD_Init(&handle_), HAL_OK);
    for (uint8_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(handle_.IN_ep[i].num, i);
        EXPECT_EQ(handle_.IN_ep[i].is_in, 1U);
        EXPECT_EQ(handle_.IN_ep[i].type, EP_TYPE_CTRL);
        EXPECT_EQ(handle_.OUT_ep[i].num, i);
        EXPECT_EQ(handle_.OUT_ep[i].is_in, 0U);
        EXPECT_EQ(handle_.OUT_ep[i].type, EP_TYPE_CTRL);
    }
    EXPECT_EQ(handle_.USB_Address, 0U);
    EXPECT_EQ(handle_.State, HAL_PCD_STATE_READY);
    EXPECT_TRUE(sim::usb().device_mode);
    EXPECT_FALSE(sim::usb().pull_up);
    EXPECT_FALSE(sim::usb().interrupts_enabled);
    EXPECT_EQ(sim::usb_kernel_hz(), 48'000'000U);
    EXPECT_NE(sim::clock_tree().apb1enr1 & RCC_APB1ENR1_USBFSEN, 0U);
}

// Catches more endpoints than the cell has being accepted.
TEST_F(PcdTest, MoreThanEightEndpointsIsAnError) {
    handle_.Init.dev_endpoints = 9;
    EXPECT_EQ(HAL_PCD_Init(&handle_), HAL_ERROR);
    EXPECT_EQ(HAL_PCD_Init(nullptr), HAL_ERROR);
}

// Catches the hook called again on a handle that is past its reset state.
TEST_F(PcdTest, HookRunsOnlyFromReset) {
    handle_.State = HAL_PCD_STATE_READY;
    ASSERT_EQ(HAL_PCD_Init(&handle_), HAL_OK);
    EXPECT_EQ(sim::clock_tree().apb1enr1 & RCC_APB1ENR1_USBFSEN, 0U);
}

} // namespace
} // namespace sim_test
