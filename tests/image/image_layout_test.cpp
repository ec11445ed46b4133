// The memory layout of the image, what it links and what it costs: word-aligned .data and
// .bss for the start-up copy, no allocator and no double-precision arithmetic, and flash, RAM
// and stack within their budgets (each printed with its goal).
#include "image_fixture.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

namespace {

// Goals of the design, and the budgets that fail the build: the goals plus headroom for the
// register-level HAL as it stands.
constexpr uint32_t FLASH_GOAL = 4096U;
constexpr uint32_t FLASH_BUDGET = 10U * 1024U;
constexpr uint32_t RAM_GOAL = 512U;
constexpr uint32_t RAM_BUDGET = 640U;
constexpr uint32_t STACK_GOAL = 256U;
constexpr uint32_t STACK_BUDGET = 448U;

using LayoutTest = ImageTest;

uint32_t symbol_value(const elf::Image& image, const std::string& name) {
    const auto sym = image.symbol(name);
    EXPECT_TRUE(sym.has_value()) << name << " is not defined";
    return sym ? sym->value : 1U;
}

TEST_F(LayoutTest, DataAndBssBoundsAreWordAlignedForTheWordCopy) {
    for (const char* name : {"_sidata", "_sdata", "_edata", "_sbss", "_ebss"}) {
        EXPECT_EQ(symbol_value(image(), name) % 4U, 0U) << name;
    }
    EXPECT_LE(symbol_value(image(), "_sdata"), symbol_value(image(), "_edata"));
    EXPECT_LE(symbol_value(image(), "_edata"), symbol_value(image(), "_sbss"));
    EXPECT_LE(symbol_value(image(), "_sbss"), symbol_value(image(), "_ebss"));
}

TEST_F(LayoutTest, DataLoadImageStartsAtSidataInFlash) {
    const auto data = image().section(".data");
    ASSERT_TRUE(data.has_value());
    EXPECT_EQ(data->address, symbol_value(image(), "_sdata"));
    EXPECT_EQ(data->load_address, symbol_value(image(), "_sidata"));
    EXPECT_GE(data->load_address, FLASH_ORIGIN);
    EXPECT_LE(data->load_address + data->size, FLASH_END);
}

TEST_F(LayoutTest, StackAndHeapReserveFitBelowTheTopOfRam) {
    const auto reserve = image().section("._user_heap_stack");
    ASSERT_TRUE(reserve.has_value());
    EXPECT_EQ(symbol_value(image(), "_end") % 8U, 0U);
    EXPECT_GE(reserve->size, 0x200U + 0x400U);
    EXPECT_LE(reserve->address + reserve->size, RAM_END);
    EXPECT_EQ(symbol_value(image(), "_estack"), RAM_END);
}

// Nothing allocates at run time, and float arithmetic never falls back to double routines.
TEST_F(LayoutTest, NoAllocatorAndNoDoublePrecisionRoutineIsLinked) {
    const std::regex allocator(
        "_?(malloc|free|calloc|realloc|_sbrk|sbrk)(_r)?|_Zn[wa].*|_Zd[la].*");
    const std::regex soft_double(
        "__aeabi_(d.*|[fil]2d|u[il]2d)|__[a-z]*df[0-9]?|__[a-z]*df[a-z]+[0-9]?");
    for (const auto& [name, sym] : image().symbols()) {
        EXPECT_FALSE(std::regex_match(name, allocator)) << name << " is an allocator";
        EXPECT_FALSE(std::regex_match(name, soft_double)) << name << " is a double routine";
    }
}

uint32_t flash_used(const elf::Image& image) {
    uint32_t used = 0;
    for (const elf::Section& s : image.sections()) {
        if (s.loaded && s.load_address >= FLASH_ORIGIN && s.load_address < FLASH_END) {
            used += s.size;
        }
    }
    return used;
}

uint32_t static_ram(const elf::Image& image) {
    uint32_t used = 0;
    for (const elf::Section& s : image.sections()) {
        if (s.address >= RAM_ORIGIN && s.address < RAM_END && s.name != "._user_heap_stack") {
            used += s.size;
        }
    }
    return used;
}

TEST_F(LayoutTest, FlashAndStaticRamWithinBudget) {
    const uint32_t flash = flash_used(image());
    const uint32_t ram = static_ram(image());
    std::cout << "image: flash " << flash << " B (goal " << FLASH_GOAL << ", budget "
              << FLASH_BUDGET << "), static RAM " << ram << " B (goal " << RAM_GOAL << ", budget "
              << RAM_BUDGET << ")\n";
    EXPECT_LE(flash, FLASH_BUDGET);
    EXPECT_LE(ram, RAM_BUDGET);
}

// The stack report of the target build lies beside the image.
TEST_F(LayoutTest, WorstStackPathWithinBudget) {
    std::filesystem::path report(FIRMWARE_ELF);
    report.replace_extension(".stack");
    std::ifstream in(report);
    ASSERT_TRUE(in) << report << " is missing; the target build writes it";
    uint32_t worst = 0;
    ASSERT_TRUE(in >> worst);
    std::cout << "image: worst stack path " << worst << " B (goal " << STACK_GOAL << ", budget "
              << STACK_BUDGET << ")\n";
    EXPECT_GT(worst, 0U);
    EXPECT_LE(worst, STACK_BUDGET);
}

} // namespace
