// The chip facts that must stay written out apart from the chip's table of peripherals (the C
// header of the test programs, built for the target), held to that table: the values it names,
// and every register it names lying in its own peripheral's block.
#include "chip_peripherals.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>

namespace {

// The value of each `#define NAME VALUE` whose value is REG(address), (1u << n) or a number.
std::map<std::string, uint64_t> defines(const std::string& path) {
    std::ifstream in(path);
    const std::regex define(R"(^#define (\w+) (.+)$)");
    const std::regex reg(R"(^REG\((0x[0-9A-Fa-f]+)\)$)");
    const std::regex shifted(R"(^\(1u << (\d+)\)$)");
    const std::regex number(R"(^(\d+)u$)");
    std::map<std::string, uint64_t> out;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        std::smatch v;
        if (!std::regex_match(line, m, define)) {
            continue;
        }
        const std::string value = m[2];
        if (std::regex_match(value, v, reg)) {
            out[m[1]] = std::stoull(v[1], nullptr, 16);
        } else if (std::regex_match(value, v, shifted)) {
            out[m[1]] = uint64_t{1} << std::stoul(v[1]);
        } else if (std::regex_match(value, v, number)) {
            out[m[1]] = std::stoull(v[1]);
        }
    }
    return out;
}

TEST(ChipFacts, TestProgramsNameTheTablesValues) {
    const std::map<std::string, uint64_t> named = defines(TEST_CHIP_H);
    const std::map<std::string, uint64_t> expected{
        {"USART2_IRQ", chip::USART2_BLOCK.irq},
        {"RCC_AHB2ENR", chip::RCC_BASE + chip::RCC_AHB2ENR},
        {"RCC_APB1ENR1", chip::RCC_BASE + chip::RCC_APB1ENR1},
        {"RCC_AHB2ENR_GPIOAEN", chip::GPIOA_BLOCK.clock.mask()},
        {"RCC_APB1ENR1_USART2EN", chip::USART2_BLOCK.clock.mask()},
        {"GPIOA_MODER", chip::GPIOA_BLOCK.base},
        {"USART2_CR1", chip::USART2_BLOCK.base},
    };
    for (const auto& [name, value] : expected) {
        ASSERT_TRUE(named.contains(name)) << name;
        EXPECT_EQ(named.at(name), value) << name;
    }
    const std::map<std::string, chip::Peripheral> blocks{{"GPIOA_", chip::GPIOA_BLOCK},
                                                         {"USART2_", chip::USART2_BLOCK}};
    for (const auto& [name, value] : named) {
        for (const auto& [prefix, block] : blocks) {
            if (name.starts_with(prefix) && value > 0xFFFF) {
                EXPECT_GE(value, block.base) << name;
                EXPECT_LT(value, block.base + block.size) << name;
            }
        }
    }
}

} // namespace
