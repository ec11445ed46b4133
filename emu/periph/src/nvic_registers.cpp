/*
 * Presents the interrupt controller's register banks as 32-bit words over the per-line state kept
 * in ctx_.nvic; nothing is stored here. The table from registers() links each bank to its
 * handlers, which turn a word index and a bit or byte position into a line number. Enable and
 * pending writes share for_lines, which applies a change to each line whose bit is 1 and then
 * notifies the context once. Priorities go by byte lane, and STIR takes a line number instead of a
 * mask.
 */
#include "emu/nvic_registers.h"

namespace emu {

namespace {

constexpr uint32_t LINES_PER_WORD = 32;
// Rounded up so that a partly used last word still counts: 40 lines would give (40 + 31) / 32 = 2
// words.
constexpr uint32_t WORDS = (exc::IRQ_LINES + LINES_PER_WORD - 1) / LINES_PER_WORD;
constexpr uint32_t LINE_WORDS = 16; // ISER0..15 and the like; lines above IRQ_LINES read 0
constexpr uint32_t IPR_WORDS = 64;
constexpr uint32_t BYTES_PER_WORD = 4;
constexpr Field BYTE{0, 0xFFU};
constexpr Field STIR_INTID{0, 0x1FFU};
constexpr uint32_t ALL = 0xFFFFFFFFU;

// Lane 2, for example, is the field at shift 16 with mask 0xFF, so it covers bits 16 to 23.
constexpr Field byte_lane(uint32_t b) {
    constexpr uint32_t BITS_PER_BYTE = 8;
    return {BITS_PER_BYTE * b, BYTE.width_mask};
}

constexpr int irq_number(uint32_t line) {
    return exc::FIRST_IRQ + static_cast<int>(line);
}

} // namespace

NvicRegisters::Table NvicRegisters::registers() {
    static constexpr Register<NvicRegisters> TABLE[] = {
        {.offset = 0x000,
         .name = "ISER",
         .writable = ALL,
         .on_read = &NvicRegisters::read_lines<&Nvic::enabled>,
         .on_write = &NvicRegisters::write_iser,
         .count = LINE_WORDS},
        {.offset = 0x080,
         .name = "ICER",
         .writable = ALL,
         .on_read = &NvicRegisters::read_lines<&Nvic::enabled>,
         .on_write = &NvicRegisters::write_icer,
         .count = LINE_WORDS},
        {.offset = 0x100,
         .name = "ISPR",
         .writable = ALL,
         .on_read = &NvicRegisters::read_lines<&Nvic::pending>,
         .on_write = &NvicRegisters::write_ispr,
         .count = LINE_WORDS},
        {.offset = 0x180,
         .name = "ICPR",
         .writable = ALL,
         .on_read = &NvicRegisters::read_lines<&Nvic::pending>,
         .on_write = &NvicRegisters::write_icpr,
         .count = LINE_WORDS},
        {.offset = 0x200,
         .name = "IABR",
         .on_read = &NvicRegisters::read_lines<&Nvic::active>,
         .count = LINE_WORDS},
        {.offset = 0x300,
         .name = "IPR",
         .writable = ALL,
         .on_read = &NvicRegisters::read_ipr,
         .on_write = &NvicRegisters::write_ipr,
         .count = IPR_WORDS},
        {.offset = NVIC_STIR_OFFSET,
         .name = "STIR",
         .writable = STIR_INTID.mask(),
         .on_write = &NvicRegisters::write_stir},
    };
    return TABLE;
}

template <bool (Nvic::*state)(int) const> uint32_t NvicRegisters::read_lines(uint32_t index) const {
    uint32_t word = 0;
    for (uint32_t bit = 0; bit < LINES_PER_WORD && index < WORDS; ++bit) {
        const uint32_t line = index * LINES_PER_WORD + bit;
        if (line >= exc::IRQ_LINES) {
            break;
        }
        word |= static_cast<uint32_t>((ctx_.nvic.*state)(irq_number(line))) << bit;
    }
    return word;
}

// Bits written as 0 leave their lines alone, so software can change one line without reading the
// register first.
template <class Change> void NvicRegisters::for_lines(const WriteAccess& access, Change change) {
    for (uint32_t bit = 0; bit < LINES_PER_WORD && access.index < WORDS; ++bit) {
        const uint32_t line = access.index * LINES_PER_WORD + bit;
        if (line < exc::IRQ_LINES && ((access.value >> bit) & 1U) != 0) {
            change(line);
        }
    }
    // Runs after the whole word has been applied, so lines changed by one write are seen together.
    ctx_.notify();
}

void NvicRegisters::write_iser(const WriteAccess& access) {
    for_lines(access, [this](uint32_t line) { ctx_.nvic.set_enabled(irq_number(line), true); });
}

void NvicRegisters::write_icer(const WriteAccess& access) {
    for_lines(access, [this](uint32_t line) { ctx_.nvic.set_enabled(irq_number(line), false); });
}

void NvicRegisters::write_ispr(const WriteAccess& access) {
    for_lines(access, [this](uint32_t line) { ctx_.nvic.set_pending(irq_number(line), true); });
}

// A line whose level is still high stays pending.
void NvicRegisters::write_icpr(const WriteAccess& access) {
    for_lines(access, [this](uint32_t line) {
        // level() takes the bare line number, while set_pending() takes the exception number from
        // irq_number().
        ctx_.nvic.set_pending(irq_number(line), ctx_.nvic.level(static_cast<int>(line)));
    });
}

uint32_t NvicRegisters::read_ipr(uint32_t index) const {
    uint32_t word = 0;
    for (uint32_t b = 0; b < BYTES_PER_WORD; ++b) {
        const uint32_t line = index * BYTES_PER_WORD + b;
        if (line < exc::IRQ_LINES) {
            word |= byte_lane(b).val(ctx_.nvic.priority_byte(irq_number(line)));
        }
    }
    return word;
}

void NvicRegisters::write_ipr(const WriteAccess& access) {
    for (uint32_t b = 0; b < BYTES_PER_WORD; ++b) {
        const uint32_t line = access.index * BYTES_PER_WORD + b;
        // Only the lanes the access covers are applied; without this test a byte write would
        // overwrite the priorities of the three neighbouring lines.
        if (byte_lane(b).is_set(access.lanes) && line < exc::IRQ_LINES) {
            ctx_.nvic.set_priority(irq_number(line),
                                   static_cast<uint8_t>(byte_lane(b).get(access.value)));
        }
    }
    ctx_.notify();
}

// The value is a line number, so one write pends one line. Numbers from IRQ_LINES up are ignored.
void NvicRegisters::write_stir(const WriteAccess& access) {
    const uint32_t line = STIR_INTID.get(access.value);
    if (line < exc::IRQ_LINES) {
        ctx_.pend(irq_number(line));
    }
}

} // namespace emu
