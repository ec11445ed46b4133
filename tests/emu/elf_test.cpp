// ELF loading: what an image holds, how places in it are named, and the one-line errors for
// files that are no image.
#include "emu/elf_image.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::filesystem::path program(const std::string& name) {
    return std::filesystem::path(PROGRAMS_DIR) / (name + ".elf");
}

TEST(ElfImage, LoadsSegmentsAtTheirLoadAddressesAndNamesPlaces) {
    const emu::ElfImage image = emu::ElfImage::load(program("context_fp"));
    ASSERT_FALSE(image.segments().empty());
    EXPECT_EQ(image.segments()[0].address, 0x08000000U);
    const auto ticks = image.symbol("ticks");
    ASSERT_TRUE(ticks.has_value());
    EXPECT_FALSE(ticks->function);
    EXPECT_GE(ticks->address, 0x20000000U);
    const auto fault = image.symbol("HardFault_Handler");
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->address & 1U, 0U) << "the Thumb bit must not be part of the address";
    EXPECT_EQ(image.describe(fault->address + 2), "HardFault_Handler+0x2");
    EXPECT_EQ(image.describe(0x1234), "0x00001234");
}

// The weak aliases of Default_Handler share its address; a halt there must carry its own name.
TEST(ElfImage, StrongNameWinsOverWeakAliases) {
    const emu::ElfImage image = emu::ElfImage::load(program("fault_4"));
    const auto alias = image.symbol("NMI_Handler");
    ASSERT_TRUE(alias.has_value());
    EXPECT_EQ(image.function_at(alias->address)->name, "Default_Handler");
}

struct BadFile {
    const char* name;
    const char* content; // nullptr: the file does not exist; "" : this test binary
    const char* message_part;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, AreRejectedWithAOneLineMessage) {
    std::filesystem::path path;
    if (GetParam().content == nullptr) {
        path = "/nonexistent/image.elf";
    } else if (*GetParam().content == '\0') {
        path = "/proc/self/exe";
    } else {
        path = std::filesystem::temp_directory_path() / GetParam().name;
        std::ofstream(path) << GetParam().content;
    }
    try {
        (void)emu::ElfImage::load(path);
        FAIL() << "accepted " << path;
    } catch (const emu::ElfError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find(GetParam().message_part), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BadFiles,
                         testing::Values(BadFile{"missing", nullptr, "cannot read"},
                                         BadFile{"text", "not an image\n", "not an ELF"},
                                         BadFile{"host", "", "32-bit"}),
                         support::RowName());

} // namespace
