// Any bytes as an Intel HEX image: the reader either gives an image that fits the emulator's
// memory or says why not with an elf::Error; any other exception escapes and is a finding.
#include "fuzz_target.h"

#include "elf/raw_image.h"
#include "emu/cpu.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        const elf::Image image = elf::parse_intel_hex(in, "fuzz.hex", emu::LOADABLE_MEMORY);
        (void)image.word_at(emu::FLASH_BASE);
    } catch (const elf::Error&) { // NOLINT(bugprone-empty-catch): a refusal is fine
    }
    return 0;
}
