// The Cortex-M4 core on Unicorn: memory map, register access, and running up to a cycle
// deadline with exact instruction counting. Exceptions are not Unicorn's business here: the
// core stops where one begins or returns, and the board does the rest.
#pragma once

#include "elf/image.h"
#include "elf/raw_image.h"
#include "emu/bus.h"
#include "emu/code_classes.h"
#include "emu/execution_counts.h"
#include "emu/it_block.h"
#include "emu/loop_probe.h"
#include "emu/memory_map.h"
#include "emu/thumb_decode.h"
#include "emu/timebase.h"

#include <unicorn/unicorn.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace emu {

// Where an image may place its bytes: flash and SRAM at their own addresses.
inline constexpr std::array<elf::Region, 2> LOADABLE_MEMORY{
    {{FLASH_BASE, FLASH_SIZE}, {SRAM_BASE, SRAM_SIZE}}};

// xPSR's Thumb bit (EPSR.T): the engine keeps it in the PC's bit 0 rather than in xPSR.
inline constexpr uint32_t XPSR_THUMB = 1U << 24;
// xPSR's IT state (ICI/IT): bits 25-26 and 10-15.
inline constexpr uint32_t XPSR_IT_BITS = 0x0600FC00U;

// Reads an image for this chip: an ELF file, an Intel HEX file (.hex, .ihex), or a raw binary
// (.bin) loaded at `binary_at` (the start of flash unless given); throws elf::Error, also for
// one that does not fit its memory.
inline elf::Image load_image(const std::filesystem::path& path,
                             std::optional<uint32_t> binary_at = std::nullopt) {
    const std::filesystem::path kind = path.extension();
    if (kind == ".hex" || kind == ".ihex") {
        return elf::read_intel_hex(path, LOADABLE_MEMORY);
    }
    if (kind == ".bin") {
        return elf::read_binary(path, binary_at.value_or(FLASH_BASE), LOADABLE_MEMORY);
    }
    return elf::Image::load(path, LOADABLE_MEMORY);
}

// Why a run of the core ended.
enum class Stop {
    Deadline,        // the cycle deadline was reached
    Requested,       // the exception state changed
    LoopHead,        // the loop probe stopped at a loop head
    ExceptionReturn, // a handler branched to an EXC_RETURN value
    Svc,
    Breakpoint,
    Wfi,
    Wfe,
    UndefinedInstruction,
    BusFault,   // a load or store outside the memory map (value: the address accessed)
    FetchFault, // an instruction fetch from where no code can run
    DivideByZero,
    Unaligned,     // an access off the alignment its instruction needs
    FpInstruction, // before an FP instruction, while stop_at_fp is on (value: its address)
    Unknown,
};

struct StopInfo {
    Stop reason;
    uint32_t value = 0; // EXC_RETURN value, or the faulting (instruction's) address
};

// The core registers that an exception frame and a loop probe are made of.
struct CoreRegisters {
    std::array<uint32_t, 13> r{};
    uint32_t sp = 0;
    uint32_t lr = 0;
    uint32_t pc = 0;
    uint32_t xpsr = 0;
    std::array<uint32_t, 32> s{};
    uint32_t fpscr = 0;
    uint32_t primask = 0;
    uint32_t basepri = 0;
    uint32_t faultmask = 0;
    uint32_t control = 0;
    bool operator==(const CoreRegisters&) const = default;
};

// The accesses a debugger's watchpoint stops at.
enum class WatchKind : uint8_t { Write, Read, Access };

struct WatchHit {
    WatchKind kind;
    uint32_t address; // where the watched range begins
};

class Cpu {
  public:
    explicit Cpu(Bus& bus);
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;
    Cpu(Cpu&&) = delete;
    Cpu& operator=(Cpu&&) = delete;
    ~Cpu();

    // Copies bytes into flash or SRAM, or clears a span of it; false when the span does not lie
    // in one of them.
    bool load(uint32_t address, std::span<const uint8_t> bytes);
    bool fill_zero(uint32_t address, size_t size);
    bool read_memory(uint32_t address, void* out, size_t size) const;
    bool write_memory(uint32_t address, const void* data, size_t size);

    // A register; while the interpreter holds them, only one of those it holds may be read
    // (std::logic_error otherwise: the engine's copy is stale).
    [[nodiscard]] uint32_t reg(int id) const;
    void set_reg(int id, uint32_t value);
    [[nodiscard]] CoreRegisters registers() const;
    // Makes the engine see a new IPSR (handler or thread mode).
    void refresh_mode();
    // Sets xPSR's IT state to that of `xpsr`: an exception entry clears it, a return restores
    // it from the frame.
    void set_it_state(uint32_t xpsr);

    // Runs from PC until `deadline` cycles or another stop.
    StopInfo run(Cycles deadline);
    // Asks the running core to stop before its next instruction.
    void request_stop() { hook_.checks.stop = true; }
    // Lowers the deadline of the current run.
    void set_deadline(Cycles deadline) { hook_.deadline = deadline; }
    [[nodiscard]] Cycles deadline() const { return hook_.deadline; }
    // While on, the core stops after each instruction that can lower the execution priority
    // (for an exception that is pending but masked).
    void watch_masks(bool on) { hook_.checks.watch_masks = on; }
    // While on, an SDIV or UDIV by zero stops the core before it executes (Stop::DivideByZero).
    void watch_divides(bool on) { hook_.checks.watch_divides = on; }
    // LDM, STM, PUSH, POP, LDRD, STRD, the exclusives and the FP loads and stores fault on an
    // address off a word (Stop::Unaligned) before they change anything; while this is on
    // (CCR.UNALIGN_TRP) so does every other access off its own size.
    void trap_unaligned(bool on) { hook_.access.trap_unaligned = on; }
    // While on, the core stops before each FP instruction (Stop::FpInstruction): with the FPU
    // off it faults there, and with an FP context stacked lazily it is saved first.
    void stop_at_fp(bool on) {
        hook_.stop_at_fp = on;
        hook_.look_for_classes();
    }
    // While on, runs go through the interpreter of a small instruction subset (thumb_subset.h)
    // with the registers held outside the engine, for as long as each instruction is in the
    // subset: a waiting loop and a short handler then cost no start of the engine. The first
    // instruction outside it turns this off and runs in the engine, as does an instruction at a
    // breakpoint (the engine's hook stops there) and any watchpoint. The stops, cycles and
    // effects are the engine's.
    void interpret(bool on);
    // An exception entry or return clears the local exclusive monitor: the next store exclusive
    // fails unless a load exclusive comes first.
    void clear_exclusive_monitor() { hook_.monitor_closed = true; }

    [[nodiscard]] Cycles cycles() const { return hook_.cycles; }
    // Counts every instruction that runs, in the engine and the interpreter, into `counts`
    // (nullptr: none).
    void count_execution(ExecutionCounts* counts) { hook_.counts = counts; }
    [[nodiscard]] ExecutionCounts* execution_counts() const { return hook_.counts; }
    // How many times the engine was started: each start costs far more than an instruction.
    [[nodiscard]] uint64_t starts() const { return starts_; }
    // How many instructions the interpreter executed.
    [[nodiscard]] uint64_t interpreted() const { return interpreted_; }
    // The address of the instruction executed (or faulting) last.
    [[nodiscard]] uint32_t last_pc() const { return hook_.last_pc; }
    [[nodiscard]] const Cycles& cycle_counter() const { return hook_.cycles; }
    void skip(Cycles count) { hook_.cycles += count; }
    LoopProbe& probe() { return hook_.probe; }
    // True when a store changed memory since the last clear.
    [[nodiscard]] bool memory_changed() const { return hook_.memory_changed; }
    void clear_memory_changed() { hook_.memory_changed = false; }

    // For a debugger (cpu_debug.cpp). A breakpoint stops the core before the instruction at its
    // address; a watchpoint stops it after the instruction whose access overlaps its range.
    // Either stop is a Stop::Requested, told apart by breakpoint_hit() and watchpoint_hit().
    void add_breakpoint(uint32_t address);
    bool remove_breakpoint(uint32_t address);
    void add_watchpoint(WatchKind kind, uint32_t address, uint32_t length);
    bool remove_watchpoint(WatchKind kind, uint32_t address, uint32_t length);
    // True while a watchpoint is set.
    [[nodiscard]] bool watching() const { return !debug_.watches.empty(); }
    // The addresses of the breakpoints set, in ascending order.
    [[nodiscard]] std::span<const uint32_t> breakpoint_addresses() const {
        return debug_.break_addresses;
    }
    [[nodiscard]] bool breaks_at(uint32_t address) const {
        return !debug_.break_addresses.empty() &&
               std::binary_search(debug_.break_addresses.begin(), debug_.break_addresses.end(),
                                  address);
    }
    // True while a watchpoint stops at reads.
    [[nodiscard]] bool watches_reads() const;
    [[nodiscard]] std::optional<uint32_t> breakpoint_hit() const { return debug_.break_hit; }
    [[nodiscard]] std::optional<WatchHit> watchpoint_hit() const { return debug_.watch_hit; }
    void clear_hits();
    // A debugger's write to flash (as a probe loads an image), SRAM or its alias; the engine's
    // translated code for those bytes is dropped. False when the span lies in none of them.
    bool debug_write(uint32_t address, std::span<const uint8_t> bytes);

  private:
    class SubsetAccess;
    // The registers while the interpreter holds them (the engine's are stale): SP is MSP, as
    // holding needs a privileged core that is not in thread mode on PSP.
    struct HeldRegisters {
        bool held = false;
        CoreRegisters regs;
        uint32_t psp = 0;
    };

    // Drops what was derived from the bytes of code in a span that changed.
    void forget_code(uint32_t address, size_t size);
    // The host bytes behind a span of flash or SRAM at its own address, or nullptr.
    uint8_t* loadable(uint32_t address, size_t size);
    StopInfo run_engine();
    // What the engine gets wrong on the instruction at PC, set right around it.
    enum class Fixup : uint8_t { None, RoundToNearest, FailExclusive };
    std::optional<uc_err> run_one_fixed_up();
    // Runs in the interpreter (cpu_interpreter.cpp); nullopt when the engine is to go on.
    std::optional<StopInfo> interpret_run();
    void interpreted_store(uint32_t address, unsigned size, uint32_t data);
    bool hold_registers();
    // Gives the held registers back to the engine.
    void release_registers();
    // False for a register the interpreter does not hold. (Not an optional: reg() is called
    // often enough that returning one, a stall each time, shows.)
    bool held_value(int id, uint32_t& value) const;
    // False for a register, or a value, that only the engine may take.
    bool hold_write(int id, uint32_t value);
    struct HookState {
        Cycles cycles = 0;
        Cycles deadline = 0;
        // What sends an instruction on past the hook's common case, read together as one word.
        struct Checks {
            bool stop = false;
            bool watch_masks = false;
            bool watch_divides = false;
            bool resuming = false; // the instruction at last_pc passed its checks; it runs next
        } checks;
        [[nodiscard]] bool any_check() const {
            static_assert(sizeof(Checks) == sizeof(uint32_t));
            uint32_t word = 0;
            std::memcpy(&word, &checks, sizeof word);
            return word != 0;
        }
        // What the checks of loads and stores found and do.
        struct Accesses {
            bool trap_unaligned = false;
            bool dropping = false;         // an access faulted: the peripherals do not see it
            bool checking = false;         // the access hooks are in and check every load and store
            bool recheck = false;          // stopped before an access that may fault, to check it
            uint32_t unmapped_address = 0; // where the last access outside the memory map went
            bool unmapped_unaligned = false; // and it was off the alignment it needs
        } access;
        bool unmasked = false; // the last instruction may have lowered the execution priority
        // Why the hook stopped the engine, if it did.
        struct Stopped {
            bool by_hook = false;
            Stop reason = Stop::Unknown;
            uint32_t value = 0;
        } stopped;
        uint32_t next_sequential = 0;
        uint32_t last_pc = 0;
        bool memory_changed = false;
        // The engine ran code outside flash (from SRAM): it may hold code translated from there.
        bool ran_outside_flash = false;
        LoopProbe probe;
        Cpu* cpu = nullptr;
        ExecutionCounts* counts = nullptr; // what runs is counted there, when set
        void count(uint32_t pc);

        void watch_hit(uint32_t pc);
        [[nodiscard]] bool divides_by_zero(uint32_t pc) const;
        [[nodiscard]] bool faults_unaligned(uint32_t address, int size) const;
        CodeClasses classes;
        bool stop_at_fp = false;
        [[nodiscard]] bool may_fault_unaligned(uint16_t code) const;
        [[nodiscard]] Fixup fixup_for(uint32_t pc, uint16_t code);
        Fixup fixup = Fixup::None;   // the instruction at PC runs alone, set right
        bool monitor_closed = false; // an exception entry or return closed the monitor
        [[nodiscard]] uint16_t code_class(uint32_t pc, uint32_t size);
        // The IT block being run (it_block.h). `run_to`: the engine runs to this instruction of
        // it, which the hook could not stop before; `at_run_to`: the core stands there and
        // checks it as the hook would.
        struct InBlock {
            ItBlock block;
            uint32_t run_to = 0;
            bool at_run_to = false;
        } it;
        // The instructions of the block the engine passed over before `pc`: their cycles and
        // counts. (Inline: it is asked at every jump.)
        void pass_over_it(uint32_t pc) {
            if (it.block.inside(next_sequential)) [[unlikely]] {
                count_passed_over(pc);
            }
        }
        void count_passed_over(uint32_t pc);
        // From the block's instruction `from` on, the first that the hook would have to stop
        // before (a breakpoint, the deadline, a fix-up, an FP stop, an access to check, a divide
        // by zero), with `ahead` cycles counted before it; 0 for none.
        [[nodiscard]] uint32_t first_to_look_at(unsigned from, Cycles ahead);
        // The IT instruction at `pc` opens its block: true when the engine must stop before it
        // to be started again up to `run_to`.
        bool open_it_block(uint32_t pc);
        void look_for_classes() { classes.look_for(!access.checking, stop_at_fp); }
    };
    // The bytes a faulting store overwrote, put back once the engine has stopped.
    struct Undo {
        uint32_t address = 0;
        size_t size = 0;
        std::array<uint8_t, 8> bytes{};
    };
    static void on_code(uc_engine* uc, uint64_t address, uint32_t size, void* user);
    // The hook's checks beyond the common case of the next instruction in line: true when the
    // instruction runs now, false when the engine stops before it.
    static bool on_code_checked(uc_engine* uc, HookState& s, uint32_t pc, uint32_t size);
    static bool on_read(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value,
                        void* user);
    static bool on_write(uc_engine* uc, uc_mem_type type, uint64_t address, int size, int64_t value,
                         void* user);
    static void on_interrupt(uc_engine* uc, uint32_t number, void* user);
    [[nodiscard]] uint32_t exc_return_value(uint32_t pc) const;
    static bool on_invalid(uc_engine* uc, void* user);
    static bool on_unmapped(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                            int64_t value, void* user);
    static uint64_t on_mmio_read(uc_engine* uc, uint64_t offset, unsigned size, void* user);
    static void on_mmio_write(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value,
                              void* user);
    static uint64_t on_ppb_read(uc_engine* uc, uint64_t offset, unsigned size, void* user);
    static void on_ppb_write(uc_engine* uc, uint64_t offset, unsigned size, uint64_t value,
                             void* user);
    [[nodiscard]] const uint8_t* host_address(uint32_t address, size_t size) const;
    void stop_from_hook(Stop reason, uint32_t value);
    void fault_unaligned(uint32_t address, size_t size);
    // Puts the access hooks in or takes them out: reads are hooked while `checking`, writes
    // also while the loop probe watches a round for stores.
    void hook_accesses(bool checking);
    // Starts the engine at `pc`; it stops before `until` when that is not 0.
    uc_err start(uint32_t pc, uint32_t until = 0);
    // The engine stopped before `run_to`: checks that instruction as the hook would (false when
    // the core stops there) and has the engine run on to the block's next one to look at.
    bool arrived_at_run_to();
    // Starts the engine again where it stopped before an instruction (`at`), after the check
    // (`checked`: with the access hooks in) or fix-up it stopped for, or (`restart`) at an IT
    // instruction: inside an IT block up to the block's next instruction to look at, an access
    // to check alone, a fault leaving the IT state it had.
    uc_err resume(uint32_t at, bool checked, bool restart);
    // The length in bytes of the instruction at `pc`.
    [[nodiscard]] uint32_t instruction_length(uint32_t pc) const;

    struct Watch {
        Cpu* cpu;
        WatchKind kind;
        uint32_t address;
        uint32_t length;
        std::vector<uc_hook> hooks;
    };
    struct DebugState {
        // Ascending; an address twice where a software and a hardware breakpoint share it.
        std::vector<uint32_t> break_addresses;
        std::vector<std::unique_ptr<Watch>> watches;
        std::optional<uint32_t> break_hit;
        std::optional<WatchHit> watch_hit;
    };
    static bool on_watched(uc_engine* uc, uc_mem_type type, uint64_t address, int size,
                           int64_t value, void* user);
    void stop_for_debugger();

    Bus& bus_;
    uc_engine* uc_ = nullptr;
    std::vector<uint8_t> flash_;
    std::vector<uint8_t> sram_;
    HookState hook_;
    uc_hook read_hook_ = 0;
    uc_hook write_hook_ = 0;
    Undo undo_;
    uint64_t starts_ = 0;
    uint64_t interpreted_ = 0;
    bool interpreting_ = false;
    HeldRegisters held_;
    // The interpreter's decoded instructions of flash, emptied when flash changes.
    std::vector<thumb::Insn> decoded_;
    DebugState debug_;
};

} // namespace emu
