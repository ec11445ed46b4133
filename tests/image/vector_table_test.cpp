// The vector table of the image: where it lies, the initial stack pointer, and for each word
// the handler it must name (an empty name marks a reserved word, which must be 0).
#include "image_fixture.h"

#include <array>
#include <cstdint>
#include <string>

namespace {

constexpr uint32_t VECTOR_WORDS = 101U;

// Word 0 is the stack pointer; words 1 to 15 the system exceptions; word 16 + n interrupt line n.
const std::array<std::string, VECTOR_WORDS> VECTOR_NAMES = {
    "",                          // 0
    "Reset_Handler",             // 1
    "NMI_Handler",               // 2
    "HardFault_Handler",         // 3
    "MemManage_Handler",         // 4
    "BusFault_Handler",          // 5
    "UsageFault_Handler",        // 6
    "",                          // 7
    "",                          // 8
    "",                          // 9
    "",                          // 10
    "SVC_Handler",               // 11
    "DebugMon_Handler",          // 12
    "",                          // 13
    "PendSV_Handler",            // 14
    "SysTick_Handler",           // 15
    "WWDG_IRQHandler",           // 16 (line 0)
    "PVD_PVM_IRQHandler",        // 17 (line 1)
    "TAMP_STAMP_IRQHandler",     // 18 (line 2)
    "RTC_WKUP_IRQHandler",       // 19 (line 3)
    "FLASH_IRQHandler",          // 20 (line 4)
    "RCC_IRQHandler",            // 21 (line 5)
    "EXTI0_IRQHandler",          // 22 (line 6)
    "EXTI1_IRQHandler",          // 23 (line 7)
    "EXTI2_IRQHandler",          // 24 (line 8)
    "EXTI3_IRQHandler",          // 25 (line 9)
    "EXTI4_IRQHandler",          // 26 (line 10)
    "DMA1_Channel1_IRQHandler",  // 27 (line 11)
    "DMA1_Channel2_IRQHandler",  // 28 (line 12)
    "DMA1_Channel3_IRQHandler",  // 29 (line 13)
    "DMA1_Channel4_IRQHandler",  // 30 (line 14)
    "DMA1_Channel5_IRQHandler",  // 31 (line 15)
    "DMA1_Channel6_IRQHandler",  // 32 (line 16)
    "DMA1_Channel7_IRQHandler",  // 33 (line 17)
    "ADC1_IRQHandler",           // 34 (line 18)
    "CAN1_TX_IRQHandler",        // 35 (line 19)
    "CAN1_RX0_IRQHandler",       // 36 (line 20)
    "CAN1_RX1_IRQHandler",       // 37 (line 21)
    "CAN1_SCE_IRQHandler",       // 38 (line 22)
    "EXTI9_5_IRQHandler",        // 39 (line 23)
    "TIM1_BRK_TIM15_IRQHandler", // 40 (line 24)
    "TIM1_UP_TIM16_IRQHandler",  // 41 (line 25)
    "TIM1_TRG_COM_IRQHandler",   // 42 (line 26)
    "TIM1_CC_IRQHandler",        // 43 (line 27)
    "TIM2_IRQHandler",           // 44 (line 28)
    "TIM3_IRQHandler",           // 45 (line 29)
    "",                          // 46 (line 30)
    "I2C1_EV_IRQHandler",        // 47 (line 31)
    "I2C1_ER_IRQHandler",        // 48 (line 32)
    "I2C2_EV_IRQHandler",        // 49 (line 33)
    "I2C2_ER_IRQHandler",        // 50 (line 34)
    "SPI1_IRQHandler",           // 51 (line 35)
    "SPI2_IRQHandler",           // 52 (line 36)
    "USART1_IRQHandler",         // 53 (line 37)
    "USART2_IRQHandler",         // 54 (line 38)
    "USART3_IRQHandler",         // 55 (line 39)
    "EXTI15_10_IRQHandler",      // 56 (line 40)
    "RTC_Alarm_IRQHandler",      // 57 (line 41)
    "",                          // 58 (line 42)
    "",                          // 59 (line 43)
    "",                          // 60 (line 44)
    "",                          // 61 (line 45)
    "",                          // 62 (line 46)
    "",                          // 63 (line 47)
    "",                          // 64 (line 48)
    "SDMMC1_IRQHandler",         // 65 (line 49)
    "",                          // 66 (line 50)
    "SPI3_IRQHandler",           // 67 (line 51)
    "UART4_IRQHandler",          // 68 (line 52)
    "",                          // 69 (line 53)
    "TIM6_DAC_IRQHandler",       // 70 (line 54)
    "",                          // 71 (line 55)
    "DMA2_Channel1_IRQHandler",  // 72 (line 56)
    "DMA2_Channel2_IRQHandler",  // 73 (line 57)
    "DMA2_Channel3_IRQHandler",  // 74 (line 58)
    "DMA2_Channel4_IRQHandler",  // 75 (line 59)
    "DMA2_Channel5_IRQHandler",  // 76 (line 60)
    "DFSDM1_FLT0_IRQHandler",    // 77 (line 61)
    "DFSDM1_FLT1_IRQHandler",    // 78 (line 62)
    "",                          // 79 (line 63)
    "COMP_IRQHandler",           // 80 (line 64)
    "LPTIM1_IRQHandler",         // 81 (line 65)
    "LPTIM2_IRQHandler",         // 82 (line 66)
    "USB_IRQHandler",            // 83 (line 67)
    "DMA2_Channel6_IRQHandler",  // 84 (line 68)
    "DMA2_Channel7_IRQHandler",  // 85 (line 69)
    "LPUART1_IRQHandler",        // 86 (line 70)
    "QUADSPI_IRQHandler",        // 87 (line 71)
    "I2C3_EV_IRQHandler",        // 88 (line 72)
    "I2C3_ER_IRQHandler",        // 89 (line 73)
    "SAI1_IRQHandler",           // 90 (line 74)
    "",                          // 91 (line 75)
    "",                          // 92 (line 76)
    "TSC_IRQHandler",            // 93 (line 77)
    "",                          // 94 (line 78)
    "",                          // 95 (line 79)
    "RNG_IRQHandler",            // 96 (line 80)
    "FPU_IRQHandler",            // 97 (line 81)
    "CRS_IRQHandler",            // 98 (line 82)
    "I2C4_EV_IRQHandler",        // 99 (line 83)
    "I2C4_ER_IRQHandler",        // 100 (line 84)
};

class VectorTableTest : public ImageTest {
  protected:
    static uint32_t word(uint32_t index) {
        const auto w = image().word_at(FLASH_ORIGIN + 4U * index);
        EXPECT_TRUE(w.has_value()) << "no contents at word " << index;
        return w.value_or(0U);
    }
};

TEST_F(VectorTableTest, SectionStartsFlashAndHoldsExactly101Words) {
    const auto section = image().section(".isr_vector");
    ASSERT_TRUE(section.has_value());
    EXPECT_EQ(section->address, FLASH_ORIGIN);
    EXPECT_EQ(section->size, 4U * VECTOR_WORDS);
    const auto table = image().symbol("g_pfnVectors");
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->value, FLASH_ORIGIN);
}

TEST_F(VectorTableTest, InitialStackPointerIsTopOfRam) {
    EXPECT_EQ(word(0), RAM_END);
}

TEST_F(VectorTableTest, EachHandlerWordIsThumbAndNamesItsHandler) {
    for (uint32_t i = 1; i < VECTOR_WORDS; ++i) {
        const std::string& name = VECTOR_NAMES.at(i);
        if (name.empty()) {
            continue;
        }
        const auto sym = image().symbol(name);
        ASSERT_TRUE(sym.has_value()) << name << " is not in the image";
        EXPECT_TRUE(sym->function) << name;
        EXPECT_EQ(word(i) & 1U, 1U) << "word " << i << " (" << name << ") lacks the Thumb bit";
        EXPECT_EQ(word(i) | 1U, sym->value | 1U) << "word " << i << " does not name " << name;
    }
}

TEST_F(VectorTableTest, ReservedWordsAreZero) {
    for (uint32_t i = 1; i < VECTOR_WORDS; ++i) {
        if (VECTOR_NAMES.at(i).empty()) {
            EXPECT_EQ(word(i), 0U) << "reserved word " << i;
        }
    }
}

// Line 38 has the system's own handler; the other 68 lines fall back to Default_Handler, and a
// definition of the same name would replace the alias.
TEST_F(VectorTableTest, UnusedLinesAreWeakAliasesOfDefaultHandler) {
    const auto fallback = image().symbol("Default_Handler");
    ASSERT_TRUE(fallback.has_value());
    int aliases = 0;
    for (uint32_t i = 16; i < VECTOR_WORDS; ++i) {
        const std::string& name = VECTOR_NAMES.at(i);
        if (name.empty() || name == "USART2_IRQHandler") {
            continue;
        }
        const auto sym = image().symbol(name);
        ASSERT_TRUE(sym.has_value()) << name;
        EXPECT_TRUE(sym->weak) << name;
        EXPECT_EQ(sym->value, fallback->value) << name;
        ++aliases;
    }
    EXPECT_EQ(aliases, 68);
    const auto usart2 = image().symbol("USART2_IRQHandler");
    ASSERT_TRUE(usart2.has_value());
    EXPECT_FALSE(usart2->weak);
    EXPECT_NE(usart2->value, fallback->value);
}

TEST_F(VectorTableTest, SystemHandlersAreOwnDefinitionsNotWeakDefaults) {
    for (const char* name :
         {"NMI_Handler", "HardFault_Handler", "SysTick_Handler", "SVC_Handler"}) {
        const auto sym = image().symbol(name);
        ASSERT_TRUE(sym.has_value()) << name;
        EXPECT_FALSE(sym->weak) << name << " fell back to a weak default";
    }
}

} // namespace
