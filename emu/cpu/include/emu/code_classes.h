// What the core's hook must look at in each instruction, kept for every halfword of flash (at its
// own address and at 0) so that the one look-up each instruction makes is a byte of a table: the
// low bits hold 1 + the base register of a load or store that needs a word-aligned address (0 for
// none), FP marks an FP instruction, FIXED_TO_FLOAT a VCVT from fixed point, EXCLUSIVE a load or
// store exclusive, IT an IT instruction (always looked at). Code outside flash is classed each
// time it runs.
#pragma once

#include "emu/memory_map.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class CodeClasses {
  public:
    static constexpr uint16_t BASE = 0x1F;
    static constexpr uint16_t FP = 0x20;
    static constexpr uint16_t FIXED_TO_FLOAT = 0x40;
    static constexpr uint16_t EXCLUSIVE = 0x80;
    static constexpr uint16_t IT = 0x100;

    // The classes the hook looks for now: word accesses unless the access hooks check every
    // access, FP instructions while the core stops before them.
    void look_for(bool word_accesses, bool fp) {
        mask_ = static_cast<uint16_t>((word_accesses ? BASE : 0) | FIXED_TO_FLOAT | EXCLUSIVE | IT |
                                      (fp ? FP : 0));
    }
    // False where the instruction at pc is known to need no look: inline, for every instruction.
    [[nodiscard]] bool needs_look(uint32_t pc) const {
        const uint32_t offset = pc - (pc & FLASH_BASE);
        return offset >= FLASH_SIZE || (classes_[offset / 2] & mask_) != 0 ||
               (marked_ != 0 && marked(offset / 2));
    }
    // The classes looked for now, and whether any instruction is marked.
    [[nodiscard]] uint16_t mask() const { return mask_; }
    [[nodiscard]] bool any_marked() const { return marked_ != 0; }
    // Marks the instruction at pc as one to look at whatever its class (a debugger's
    // breakpoint), or takes the mark off; code outside flash is looked at anyway.
    void mark(uint32_t pc, bool on);
    // The class of the instruction at pc, whose halfwords `fetch(pc, halfwords, bytes)` reads
    // (false where it cannot): decoded once for flash.
    template <typename Fetch> uint16_t at(uint32_t pc, uint32_t size, Fetch fetch) {
        const uint32_t offset = pc - (pc & FLASH_BASE);
        uint16_t* known = offset < FLASH_SIZE ? &classes_[offset / 2] : nullptr;
        if (known != nullptr && *known != UNKNOWN) {
            return *known;
        }
        uint16_t halfwords[2] = {0, 0};
        if (!fetch(pc, halfwords, size < sizeof halfwords ? size : sizeof halfwords)) {
            return 0;
        }
        const uint16_t code = classify(halfwords[0], halfwords[1]);
        if (known != nullptr) {
            *known = code;
        }
        return code;
    }
    // The register a word access is reckoned from, or -1.
    static int base_register(uint16_t code) { return static_cast<int>(code & BASE) - 1; }
    // Drops the classes of the halfwords a write to [address, address + size) may change.
    void forget(uint32_t address, size_t size);

  private:
    static constexpr uint16_t UNKNOWN = 0xFFFF;
    static uint16_t classify(uint16_t first, uint16_t second);

    static constexpr uint32_t MARKS_PER_WORD = 64;
    [[nodiscard]] bool marked(uint32_t halfword) const {
        return ((marks_[halfword / MARKS_PER_WORD] >> (halfword % MARKS_PER_WORD)) & 1U) != 0;
    }

    std::vector<uint16_t> classes_ = std::vector<uint16_t>(FLASH_SIZE / 2, UNKNOWN);
    uint16_t mask_ = BASE | FIXED_TO_FLOAT | EXCLUSIVE | IT;
    std::vector<uint64_t> marks_ = std::vector<uint64_t>(FLASH_SIZE / 2 / MARKS_PER_WORD, 0);
    unsigned marked_ = 0; // how many halfwords are marked
};

} // namespace emu
