// board-emu on the image in the other forms a build or a vendor tool gives it: Intel HEX and a
// raw binary, made by objcopy from the shipped ELF, run as the ELF does (the same event log),
// saying once for each global that it cannot show it, as for a stripped ELF; and hostile HEX
// files, each refused before the run with status 2 and one line that names the line and why.
#include "support/row_name.h"
#include "support/tool_run.h"
#include "tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>

namespace cli_test {
namespace {

struct Form {
    const char* name;
    const char* objcopy_target;
    const char* file;
};

class ImageForm : public testing::TestWithParam<Form> {};

TEST_P(ImageForm, RunsAsTheElfDoes) {
    const Scratch scratch;
    const std::string image = scratch.file(GetParam().file).string();
    ASSERT_EQ(support::run_tool(std::string(ARM_OBJCOPY) + " -O " + GetParam().objcopy_target +
                                    " " + FIRMWARE_ELF + " " + image,
                                scratch.dir())
                  .status,
              0);
    const auto run = [&](const std::string& what, const std::string& log) {
        return support::run_tool(std::string(BOARD_EMU) + " " + what + " --duration 6 --log " +
                                     scratch.file(log).string(),
                                 scratch.dir());
    };
    const auto elf = run(FIRMWARE_ELF, "elf.csv");
    const auto other = run(image, "other.csv");
    ASSERT_EQ(elf.status, 0) << elf.err;
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_EQ(support::read_text(scratch.file("other.csv")),
              support::read_text(scratch.file("elf.csv")));
    EXPECT_NE(other.err.find("no global movFB"), std::string::npos) << other.err;
}

INSTANTIATE_TEST_SUITE_P(Table, ImageForm,
                         testing::Values(Form{"IntelHex", "ihex", "firmware.hex"},
                                         Form{"RawBinary", "binary", "firmware.bin"}),
                         support::RowName());

// The coverage report maps what ran to the sources through the image's debug information: an
// image without it is refused before the run, in one line.
TEST(ImageCoverage, NeedsTheDebugInformation) {
    const Scratch scratch;
    for (const auto& [objcopy, file] :
         {std::pair{"--strip-debug", "stripped.elf"}, std::pair{"-O ihex", "firmware.hex"}}) {
        const std::string image = scratch.file(file).string();
        ASSERT_EQ(support::run_tool(std::string(ARM_OBJCOPY) + " " + objcopy + " " + FIRMWARE_ELF +
                                        " " + image,
                                    scratch.dir())
                      .status,
                  0);
        const auto run =
            support::run_tool(std::string(BOARD_EMU) + " " + image + " --duration 1 --coverage " +
                                  scratch.file("run.info").string(),
                              scratch.dir());
        EXPECT_EQ(run.status, 2) << file;
        EXPECT_NE(run.err.find("--coverage: " + image + " has no"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << file;
        EXPECT_FALSE(std::filesystem::exists(scratch.file("run.info"))) << file;
    }
}

struct Hostile {
    const char* name;
    std::string contents;
    const char* file;
    const char* options;
    const char* message_part;
};

class HostileImage : public testing::TestWithParam<Hostile> {};

TEST_P(HostileImage, IsRefusedWithOneLine) {
    const Scratch scratch;
    std::ofstream(scratch.file(GetParam().file), std::ios::binary) << GetParam().contents;
    const auto result =
        support::run_tool(std::string(BOARD_EMU) + " " + scratch.file(GetParam().file).string() +
                              " " + GetParam().options,
                          scratch.dir());
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_NE(result.err.find(GetParam().message_part), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
}

const std::string EXTENDED_FLASH = ":020000040800F2\n";
const std::string DATA = ":0400000001020304F2\n";
const std::string END = ":00000001FF\n";

INSTANTIATE_TEST_SUITE_P(
    Table, HostileImage,
    testing::Values(Hostile{"BadChecksum", ":020000040800F1\n" + DATA + END, "bad.hex", "",
                            "bad.hex: line 1: bad checksum: ':020000040800F1'"},
                    Hostile{"OutsideMemory", DATA + END, "bad.hex", "",
                            "line 1: a byte at 0x00000000 lies outside memory"},
                    Hostile{"GivenTwice", EXTENDED_FLASH + DATA + DATA + END, "bad.hex", "",
                            "line 3: the byte at 0x08000000 is given twice"},
                    Hostile{"NoEndRecord", EXTENDED_FLASH + DATA, "bad.hex", "",
                            "bad.hex: no end record (:00000001FF)"},
                    Hostile{"AfterTheEnd", EXTENDED_FLASH + DATA + END + END, "bad.hex", "",
                            "line 4: a record after the end record"},
                    Hostile{"UnknownType", ":00000007F9\n" + END, "bad.hex", "",
                            "line 1: unknown record type 7"},
                    Hostile{"CountAgainstLength", ":0500000001FA\n" + END, "bad.hex", "",
                            "line 1: its count says 5 data bytes"},
                    Hostile{"EndlessLine", std::string(100'000, '0'), "bad.hex", "",
                            "line 1: line longer than a record: '0000"},
                    Hostile{"Garbage", std::string("\x1b[2J\0\x01", 6), "bad.hex", "",
                            "line 1: a record starts with ':': '\\x1B[2J\\x00\\x01'"},
                    Hostile{"NothingToLoad", END, "empty.hex", "", "empty.hex has nothing to load"},
                    Hostile{"BinaryOutsideMemory", "\x01\x02", "image.bin",
                            "--load-address 0x40000000",
                            "the bytes at 0x40000000 (2 bytes) lie outside memory"},
                    Hostile{"LoadAddressForHex", EXTENDED_FLASH + DATA + END, "image.hex",
                            "--load-address 0x08000000",
                            "--load-address goes with a raw binary image"}),
    support::RowName());

} // namespace
} // namespace cli_test
