// Image loading for the emulated chip: what an image holds, how places in it are named, and the
// one-line errors for files that are no image or do not fit the chip.
#include "emu/chip.h"
#include "emu/cpu.h"
#include "support/row_name.h"
#include "support/scratch.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

namespace {

std::filesystem::path program(const std::string& name) {
    return std::filesystem::path(PROGRAMS_DIR) / (name + ".elf");
}

TEST(ElfImage, LoadsSegmentsAtTheirLoadAddressesAndNamesPlaces) {
    const elf::Image image = emu::load_image(program("context_fp"));
    ASSERT_FALSE(image.segments().empty());
    EXPECT_EQ(image.segments()[0].load_address, 0x08000000U);
    const auto ticks = image.symbol("ticks");
    ASSERT_TRUE(ticks.has_value());
    EXPECT_FALSE(ticks->function);
    EXPECT_GE(ticks->address(), 0x20000000U);
    const auto fault = image.symbol("HardFault_Handler");
    ASSERT_TRUE(fault.has_value());
    EXPECT_EQ(fault->address() & 1U, 0U) << "the Thumb bit must not be part of the address";
    EXPECT_EQ(fault->value & 1U, 1U) << "the symbol's value keeps it";
    EXPECT_EQ(image.describe(fault->address() + 2), "HardFault_Handler+0x2");
    EXPECT_EQ(image.describe(0x1234), "0x00001234");
}

// The weak aliases of Default_Handler share its address; a halt there must carry its own name.
TEST(ElfImage, StrongNameWinsOverWeakAliases) {
    const elf::Image image = emu::load_image(program("fault_4"));
    const auto alias = image.symbol("NMI_Handler");
    ASSERT_TRUE(alias.has_value());
    EXPECT_EQ(image.function_at(alias->address())->name, "Default_Handler");
}

struct BadFile {
    const char* name;
    const char* content; // nullptr: the file does not exist; "" : this test binary
    const char* message_part;
};

class BadFiles : public testing::TestWithParam<BadFile> {};

TEST_P(BadFiles, AreRejectedWithAOneLineMessage) {
    const support::Scratch scratch("bad_elf");
    std::filesystem::path path;
    if (GetParam().content == nullptr) {
        path = "/nonexistent/image.elf";
    } else if (*GetParam().content == '\0') {
        path = "/proc/self/exe";
    } else {
        path = scratch.file(GetParam().name);
        std::ofstream(path) << GetParam().content;
    }
    try {
        (void)emu::load_image(path);
        FAIL() << "accepted " << path;
    } catch (const elf::Error& e) {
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

// Program headers that would make a loader allocate without bound, read past the file or put
// two segments on the same bytes: each is refused before anything is loaded, by name.
struct HostileHeader {
    const char* name;
    std::function<void(std::vector<Elf32_Phdr>&)> patch;
    const char* message_part;
};

class HostileHeaders : public testing::TestWithParam<HostileHeader> {};

TEST_P(HostileHeaders, AreRefusedBeforeAnythingIsLoaded) {
    std::ifstream in(program("context_fp"), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    Elf32_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<Elf32_Phdr> segments(header.e_phnum);
    std::memcpy(segments.data(), bytes.data() + header.e_phoff,
                segments.size() * sizeof(Elf32_Phdr));
    ASSERT_EQ(segments.size(), 2U) << "the program's layout changed: text, then data and bss";
    GetParam().patch(segments);
    std::memcpy(bytes.data() + header.e_phoff, segments.data(),
                segments.size() * sizeof(Elf32_Phdr));
    const support::Scratch scratch("hostile_elf");
    const auto path = scratch.file("image.elf");
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    try {
        (void)emu::load_image(path);
        ADD_FAILURE() << "accepted";
    } catch (const elf::Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message_part), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Segments, HostileHeaders,
    testing::Values(HostileHeader{"HugeMemorySize", [](auto& s) { s[1].p_memsz = 0xFFFFFFF0U; },
                                  "lies outside memory"},
                    HostileHeader{"HugeFileSize",
                                  [](auto& s) { s[0].p_filesz = s[0].p_memsz = 0x7FFFFFF0U; },
                                  "lies outside the file"},
                    HostileHeader{"FileSizeAboveMemorySize",
                                  [](auto& s) { s[0].p_filesz = s[0].p_memsz + 4; },
                                  "lies outside the file"},
                    HostileHeader{"OutsideTheMemoryMap",
                                  [](auto& s) { s[0].p_paddr = s[0].p_vaddr = 0x30000000U; },
                                  "the segment at 0x30000000"},
                    HostileHeader{"ZerosOverTheCode", [](auto& s) { s[1].p_vaddr = s[0].p_vaddr; },
                                  "segments overlap at 0x08000000"}),
    support::RowName());

// Each segment is loaded by its file size at its load address; the rest of its memory size is
// zeroed at its run address. Copying the whole memory size to the load address instead would
// refuse this image, whose zeroed RAM is larger than what is left of flash.
TEST(ElfImage, LargeImageLoadsItsFileBytesInFlashAndItsZerosInRam) {
    emu::Chip chip(program("large"));
    const emu::RunResult result = chip.run_until(100'000'000);
    ASSERT_TRUE(result.halt.has_value());
    EXPECT_EQ(result.halt->function, "finish");
    EXPECT_EQ(chip.global<uint32_t>("checksum"), 7U);
}

// A section may lie anywhere, also at address 0, where an address just below 4 GiB is a huge
// offset into it: word_at gives a word only where four bytes of a section's contents lie.
struct WordRead {
    const char* name;
    uint32_t address;
    bool found;
};

class WordsOfASectionAtZero : public testing::TestWithParam<WordRead> {};

// A copy of a test program with its vector table's section placed at address 0, in `dir`.
std::filesystem::path with_vectors_at_zero(const std::filesystem::path& dir) {
    std::ifstream in(program("context_fp"), std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    Elf32_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    std::vector<Elf32_Shdr> sections(header.e_shnum);
    std::memcpy(sections.data(), bytes.data() + header.e_shoff,
                sections.size() * sizeof(Elf32_Shdr));
    const char* names = bytes.data() + sections.at(header.e_shstrndx).sh_offset;
    for (Elf32_Shdr& section : sections) {
        if (std::strcmp(names + section.sh_name, ".vectors") == 0) {
            section.sh_addr = 0;
        }
    }
    std::memcpy(bytes.data() + header.e_shoff, sections.data(),
                sections.size() * sizeof(Elf32_Shdr));
    auto path = dir / "vectors_at_zero.elf";
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

TEST_P(WordsOfASectionAtZero, AreReadOnlyWithinItsContents) {
    const support::Scratch scratch("vectors_at_zero");
    const elf::Image image = emu::load_image(with_vectors_at_zero(scratch.dir()));
    const auto vectors = image.section(".vectors");
    ASSERT_TRUE(vectors.has_value());
    ASSERT_EQ(vectors->address, 0U);
    EXPECT_EQ(image.word_at(GetParam().address).has_value(), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(Addresses, WordsOfASectionAtZero,
                         testing::Values(WordRead{"FirstWord", 0, true},
                                         WordRead{"ThreeBytesBelow4GiB", 0xFFFFFFFDU, false},
                                         WordRead{"TwoBytesBelow4GiB", 0xFFFFFFFEU, false},
                                         WordRead{"LastByteBelow4GiB", 0xFFFFFFFFU, false}),
                         support::RowName());

} // namespace
