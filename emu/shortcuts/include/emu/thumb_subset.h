// A small part of the Thumb instruction set, executed without the engine: the instructions that
// waiting loops, short interrupt handlers and the drivers around them are made of (the 16-bit
// loads and stores at an immediate offset, moves, shifts by an immediate, adds, subtracts,
// compares and logic on the low registers, extends, ADD and SUB on SP, branches, CBZ, CBNZ, BX,
// PUSH, POP, NOP and WFI; and the 32-bit data processing with a modified immediate, the loads and
// stores at a 12-bit immediate offset, stores with write-back, PUSH.W, POP.W and BL). An
// instruction is evaluated into its effect before anything changes, so that one outside the subset
// (another encoding, an IT block, an access off its size or outside flash and SRAM) is left to the
// engine untouched.
#pragma once

#include "emu/cpu.h"
#include "emu/thumb_decode.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace emu {

// The memory the subset may use.
class SubsetMemory {
  public:
    SubsetMemory(const SubsetMemory&) = delete;
    SubsetMemory& operator=(const SubsetMemory&) = delete;
    SubsetMemory(SubsetMemory&&) = delete;
    SubsetMemory& operator=(SubsetMemory&&) = delete;

    // The `size` bytes at `address` in flash or SRAM into `value`; false where the subset may
    // not read. (Not an optional: returning one costs the interpreter a stall on every fetch.)
    [[nodiscard]] virtual bool load(uint32_t address, unsigned size, uint32_t& value) const = 0;
    // True where the subset may store (SRAM).
    [[nodiscard]] virtual bool storable(uint32_t address, unsigned size) const = 0;
    // True for a peripheral register: its accesses are the caller's, made as they execute.
    [[nodiscard]] virtual bool device(uint32_t address) const = 0;

    // The instruction halfword at `address`: straight from the code bytes where they hold it (the
    // one access every instruction makes), through load() elsewhere.
    [[nodiscard]] bool fetch(uint32_t address, uint32_t& halfword) const {
        const uint32_t offset = address - code_address_;
        if (offset < code_size_ && code_size_ - offset >= 2) {
            halfword = uint32_t{code_[offset]} | (uint32_t{code_[offset + 1]} << 8U);
            return true;
        }
        return load(address, 2, halfword);
    }
    // The instruction at `address`, decoded: once for the code bytes (the record kept in the
    // cache the constructor names), into `scratch` elsewhere. nullptr where it cannot be fetched.
    [[nodiscard]] const thumb::Insn* instruction(uint32_t address, thumb::Insn& scratch) const {
        const uint32_t slot = (address - code_address_) / 2U;
        if (address - code_address_ < code_size_ && slot < decoded_->size() &&
            (*decoded_)[slot].length != 0) {
            return &(*decoded_)[slot];
        }
        return decode_and_keep(address, scratch);
    }

  protected:
    ~SubsetMemory() = default;
    // The bytes of code at `address` (flash), read by fetch() without a call, and the cache of
    // their decoded instructions (one record per halfword; a length of 0 is one not decoded yet),
    // which the owner empties when the bytes change.
    SubsetMemory(uint32_t address, const uint8_t* bytes, uint32_t size,
                 std::vector<thumb::Insn>& decoded)
        : code_address_(address), code_(bytes), code_size_(size), decoded_(&decoded) {}

  private:
    bool decode_at(uint32_t address, thumb::Insn& insn) const;
    const thumb::Insn* decode_and_keep(uint32_t address, thumb::Insn& scratch) const;

    uint32_t code_address_ = 0;
    const uint8_t* code_ = nullptr;
    uint32_t code_size_ = 0;
    std::vector<thumb::Insn>* decoded_;
};

// What one instruction does.
struct SubsetEffect {
    enum class Kind : uint8_t {
        Next,            // goes on at next_pc
        ExceptionReturn, // a BX to an EXC_RETURN value (in `value`) in handler mode
        Sleep,           // WFI
    };
    Kind kind = Kind::Next;
    int reg = -1; // the register written (0-14), or -1
    uint32_t value = 0;
    bool sets_flags = false;
    uint32_t flags = 0; // N Z C V in bits 31-28
    uint32_t next_pc = 0;
    unsigned length = 2; // of the instruction, in bytes
    // PUSH and POP: the registers (bit n: r<n>, 14: LR, 15: PC) stored below SP, or loaded from
    // it, in ascending order, SP moving past them; a POP of PC branches to next_pc.
    uint16_t list = 0;
    bool pops = false;
    bool stores = false;
    bool device = false; // the load or store is of a peripheral register (the load's value is 0)
    uint32_t address = 0;
    unsigned size = 0;
    uint32_t data = 0;
};

// The effect of the instruction at regs.pc, or nullopt when it is not one the subset executes.
[[nodiscard]] std::optional<SubsetEffect> evaluate(const CoreRegisters& regs,
                                                   const SubsetMemory& memory);
// The effect on the registers (the store is the caller's).
void apply(const SubsetEffect& effect, CoreRegisters& regs);

} // namespace emu
