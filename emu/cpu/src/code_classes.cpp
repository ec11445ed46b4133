#include "emu/code_classes.h"

#include "emu/thumb_bits.h"
#include "emu/thumb_classes.h"

#include <algorithm>

namespace emu {

uint16_t CodeClasses::classify(uint16_t first, uint16_t second) {
    return static_cast<uint16_t>((thumb::word_access_base(first, second) + 1) |
                                 (thumb::is_fp_instruction(first, second) ? FP : 0) |
                                 (thumb::is_fixed_to_float(first, second) ? FIXED_TO_FLOAT : 0) |
                                 (thumb::is_exclusive(first, second) ? EXCLUSIVE : 0) |
                                 (thumb::it_block_size(first) != 0 ? IT : 0));
}

void CodeClasses::mark(uint32_t pc, bool on) {
    const uint32_t offset = pc - (pc & FLASH_BASE);
    if (offset >= FLASH_SIZE) {
        return;
    }
    const uint32_t halfword = offset / 2;
    if (marked(halfword) == on) {
        return;
    }
    marks_[halfword / MARKS_PER_WORD] ^= uint64_t{1} << (halfword % MARKS_PER_WORD);
    marked_ = on ? marked_ + 1 : marked_ - 1;
}

void CodeClasses::forget(uint32_t address, size_t size) {
    const uint64_t end = uint64_t{address} + size;
    for (const uint64_t base : {uint64_t{FLASH_BASE}, uint64_t{0}}) {
        if (end > base && address < base + FLASH_SIZE) {
            // From the halfword before: a 32-bit instruction there may end in the bytes written.
            const uint64_t first = std::max<uint64_t>(address, base + 2) - base - 2;
            const uint64_t last = std::min<uint64_t>(end, base + FLASH_SIZE) - base;
            std::fill(classes_.begin() + static_cast<std::ptrdiff_t>(first / 2),
                      classes_.begin() + static_cast<std::ptrdiff_t>((last + 1) / 2), UNKNOWN);
        }
    }
}

} // namespace emu
