// Any bytes as a firmware image: written to a file and loaded with the emulator's memory map.
// The loader either gives an image or says why not with an elf::Error; any other exception
// escapes and is a finding. An image that loads is also read back through every accessor the
// emulator and the image checks use, then run from reset on the chip for a few microseconds.
#include "fuzz_target.h"

#include "emu/chip.h"
#include "emu/cpu.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include <unistd.h>

namespace {

// One file per process, so that parallel fuzzing jobs never share it.
std::filesystem::path input_file() {
    return std::filesystem::temp_directory_path() /
           ("fuzz_elf_" + std::to_string(getpid()) + ".elf");
}

void read_back(const elf::Image& image) {
    for (const elf::Section& section : image.sections()) {
        (void)image.section(section.name);
        (void)image.word_at(section.address);
        (void)image.word_at(section.address + section.size - 2); // straddles the end
        (void)image.describe(section.address);
    }
    for (const auto& [name, symbol] : image.symbols()) {
        (void)image.symbol(name);
        (void)image.function_at(symbol.address());
        (void)image.describe(symbol.address() + symbol.size);
    }
}

// Long enough for start-up code to begin at the reset clock, short enough to keep fuzzing fast.
constexpr emu::Nanoseconds RUN_FOR = 10'000;

void run_briefly(elf::Image image) {
    emu::Chip chip(std::move(image));
    (void)chip.run_until(RUN_FOR);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::filesystem::path path = input_file();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        elf::Image image = emu::load_image(path);
        read_back(image);
        run_briefly(std::move(image));
    } catch (const elf::Error&) { // NOLINT(bugprone-empty-catch): a refusal is fine
    }
    std::filesystem::remove(path);
    return 0;
}
