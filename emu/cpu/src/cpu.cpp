#include "emu/cpu.h"

#include "emu/thumb_bits.h"
#include "emu/thumb_classes.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace emu {

namespace {

using thumb::divisor_register;
using thumb::is_udf;
using thumb::may_unmask;
using thumb::needs_word_alignment;
using thumb::store_exclusive;
using thumb::StoreExclusive;

// Flash lies below this, at its own address and at 0; SRAM and its alias above.
constexpr uint32_t CODE_OUTSIDE_FLASH = 0x10000000U;
constexpr uint32_t FPSCR_RMODE = 3U << 22U;
constexpr uint16_t WFI = 0xBF30;
constexpr uint16_t WFE = 0xBF20;
constexpr uint16_t YIELD = 0xBF10;
constexpr uint32_t INTNO_SVC = 2;
constexpr uint32_t INTNO_PREFETCH_ABORT = 3;
constexpr uint32_t INTNO_DATA_ABORT = 4;
constexpr uint32_t INTNO_BKPT = 7;
constexpr uint32_t INTNO_EXCEPTION_EXIT = 8;

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) {
        throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
    }
}

int core_register_id(int n) {
    if (n < 13) {
        return UC_ARM_REG_R0 + n;
    }
    return n == 13 ? UC_ARM_REG_SP : UC_ARM_REG_LR;
}

} // namespace

Cpu::Cpu(Bus& bus) : bus_(bus), flash_(FLASH_SIZE, 0xFF), sram_(SRAM_SIZE, 0) {
    hook_.cpu = this;
    check(uc_open(UC_ARCH_ARM, UC_MODE_THUMB, &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_ARM_CORTEX_M4), "cpu model");
    check(uc_mem_map_ptr(uc_, FLASH_BASE, FLASH_SIZE, UC_PROT_READ | UC_PROT_EXEC, flash_.data()),
          "map flash");
    check(uc_mem_map_ptr(uc_, 0, FLASH_SIZE, UC_PROT_READ | UC_PROT_EXEC, flash_.data()),
          "map flash alias");
    check(uc_mem_map_ptr(uc_, SRAM_BASE, SRAM_SIZE, UC_PROT_ALL, sram_.data()), "map sram");
    check(uc_mem_map_ptr(uc_, SRAM2_ALIAS, SRAM2_SIZE, UC_PROT_ALL,
                         sram_.data() + (SRAM_SIZE - SRAM2_SIZE)),
          "map sram2 alias");
    check(
        uc_mmio_map(uc_, PERIPHERAL_BASE, PERIPHERAL_SIZE, on_mmio_read, this, on_mmio_write, this),
        "map peripherals");
    check(uc_mmio_map(uc_, PPB_BASE, PPB_SIZE, on_ppb_read, this, on_ppb_write, this), "map ppb");

    uc_hook h = 0;
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), &hook_, 1, 0),
          "code hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &hook_, 1, 0),
          "interrupt hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INSN_INVALID, reinterpret_cast<void*>(on_invalid), &hook_, 1,
                      0),
          "invalid instruction hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_READ_UNMAPPED | UC_HOOK_MEM_WRITE_UNMAPPED,
                      reinterpret_cast<void*>(on_unmapped), &hook_, 1, 0),
          "unmapped access hook");
}

Cpu::~Cpu() {
    uc_close(uc_);
}

uint8_t* Cpu::loadable(uint32_t address, size_t size) {
    const auto fits = [&](uint32_t base, uint32_t region) {
        return address >= base && address - base <= region && size <= region - (address - base);
    };
    if (fits(FLASH_BASE, FLASH_SIZE)) {
        return flash_.data() + (address - FLASH_BASE);
    }
    if (fits(SRAM_BASE, SRAM_SIZE)) {
        return sram_.data() + (address - SRAM_BASE);
    }
    return nullptr;
}

void Cpu::forget_code(uint32_t address, size_t size) {
    hook_.classes.forget(address, size);
    hook_.it.block.forget();
    decoded_.clear();
}

bool Cpu::load(uint32_t address, std::span<const uint8_t> bytes) {
    uint8_t* host = loadable(address, bytes.size());
    if (host != nullptr) {
        std::copy(bytes.begin(), bytes.end(), host);
        forget_code(address, bytes.size());
    }
    return host != nullptr;
}

bool Cpu::fill_zero(uint32_t address, size_t size) {
    uint8_t* host = loadable(address, size);
    if (host != nullptr) {
        std::fill_n(host, size, uint8_t{0});
        forget_code(address, size);
    }
    return host != nullptr;
}

const uint8_t* Cpu::host_address(uint32_t address, size_t size) const {
    const auto inside = [&](uint32_t base, uint32_t region) {
        return in_region(address, base, region, static_cast<uint32_t>(size));
    };
    if (inside(SRAM_BASE, SRAM_SIZE)) {
        return sram_.data() + (address - SRAM_BASE);
    }
    if (inside(SRAM2_ALIAS, SRAM2_SIZE)) {
        return sram_.data() + (unaliased(address) - SRAM_BASE);
    }
    if (inside(FLASH_BASE, FLASH_SIZE)) {
        return flash_.data() + (address - FLASH_BASE);
    }
    if (inside(0, FLASH_SIZE)) {
        return flash_.data() + address;
    }
    return nullptr;
}

bool Cpu::read_memory(uint32_t address, void* out, size_t size) const {
    const uint8_t* p = host_address(address, size);
    if (p == nullptr) {
        return false;
    }
    if (size != 0) { // an empty read may come with no buffer at all
        std::memcpy(out, p, size);
    }
    return true;
}

bool Cpu::write_memory(uint32_t address, const void* data, size_t size) {
    auto* p = const_cast<uint8_t*>(host_address(address, size));
    if (p == nullptr || p < sram_.data() || p >= sram_.data() + sram_.size()) {
        return false;
    }
    if (size != 0) {
        std::memcpy(p, data, size);
    }
    return true;
}

// While the interpreter holds the registers, every register the emulator reads is among them;
// any other would be the engine's stale copy.
uint32_t Cpu::reg(int id) const {
    uint32_t value = 0;
    if (held_.held) {
        if (!held_value(id, value)) {
            throw std::logic_error("a register the interpreter does not hold was read while it "
                                   "held them: " +
                                   std::to_string(id));
        }
        return value;
    }
    uc_reg_read(uc_, id, &value);
    return value;
}

void Cpu::set_reg(int id, uint32_t value) {
    if (held_.held) {
        if (hold_write(id, value)) {
            return;
        }
        release_registers();
    }
    uc_reg_write(uc_, id, &value);
}

void Cpu::set_it_state(uint32_t xpsr) {
    const uint32_t now = reg(UC_ARM_REG_XPSR);
    if (((now ^ xpsr) & XPSR_IT_BITS) != 0) {
        set_reg(UC_ARM_REG_XPSR, (now & ~XPSR_IT_BITS) | (xpsr & XPSR_IT_BITS));
    }
}

namespace {

// The registers of a CoreRegisters snapshot, in the order registers() reads them.
constexpr size_t SNAPSHOT_SIZE = 13 + 4 + 32 + 5;
constexpr std::array<int, SNAPSHOT_SIZE> snapshot_ids() {
    std::array<int, SNAPSHOT_SIZE> ids{};
    size_t n = 0;
    for (int i = 0; i < 13; ++i) {
        ids.at(n++) = UC_ARM_REG_R0 + i;
    }
    for (const int id : {UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_PC, UC_ARM_REG_XPSR}) {
        ids.at(n++) = id;
    }
    for (int i = 0; i < 32; ++i) {
        ids.at(n++) = UC_ARM_REG_S0 + i;
    }
    for (const int id : {UC_ARM_REG_FPSCR, UC_ARM_REG_PRIMASK, UC_ARM_REG_BASEPRI,
                         UC_ARM_REG_FAULTMASK, UC_ARM_REG_CONTROL}) {
        ids.at(n++) = id;
    }
    return ids;
}

} // namespace

// One batch read: a snapshot is taken at every loop probe round, and each separate read costs
// more than the register it reads.
CoreRegisters Cpu::registers() const {
    if (held_.held) {
        return held_.regs;
    }
    CoreRegisters regs;
    std::array<void*, SNAPSHOT_SIZE> out{};
    size_t n = 0;
    for (uint32_t& r : regs.r) {
        out.at(n++) = &r;
    }
    for (uint32_t* r : {&regs.sp, &regs.lr, &regs.pc, &regs.xpsr}) {
        out.at(n++) = r;
    }
    for (uint32_t& r : regs.s) {
        out.at(n++) = &r;
    }
    for (uint32_t* r :
         {&regs.fpscr, &regs.primask, &regs.basepri, &regs.faultmask, &regs.control}) {
        out.at(n++) = r;
    }
    static std::array<int, SNAPSHOT_SIZE> ids = snapshot_ids();
    uc_reg_read_batch(uc_, ids.data(), out.data(), static_cast<int>(SNAPSHOT_SIZE));
    return regs;
}

void Cpu::refresh_mode() {
    if (held_.held) {
        return; // the engine reads IPSR when it gets the registers back
    }
    // The engine caches handler mode; writing the flags back makes it read IPSR again.
    set_reg(UC_ARM_REG_APSR_NZCV, reg(UC_ARM_REG_APSR_NZCV));
}

void Cpu::stop_from_hook(Stop reason, uint32_t value) {
    hook_.stopped.reason = reason;
    hook_.stopped.value = value;
    uc_emu_stop(uc_);
}

void Cpu::on_code(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
    auto& s = *static_cast<HookState*>(user);
    const Cycles cycles = ++s.cycles;
    const auto pc = static_cast<uint32_t>(address);
    const bool jumped = pc != s.next_sequential;
    // The common case first: no jump, nothing watched, no stop, no word access to check.
    if (!jumped && !s.any_check() && cycles <= s.deadline && !s.classes.needs_look(pc)) [[likely]] {
        s.last_pc = pc;
        s.next_sequential = pc + size;
        if (s.counts != nullptr) [[unlikely]] {
            s.count(pc);
        }
        return;
    }
    if (on_code_checked(uc, s, pc, size) && s.counts != nullptr) {
        s.count(pc);
    }
}

void Cpu::HookState::count(uint32_t pc) {
    counts->ran(pc, [this](unsigned n) {
        return cpu->reg(n == ExecutionCounts::XPSR ? UC_ARM_REG_XPSR
                                                   : core_register_id(static_cast<int>(n)));
    });
}

bool Cpu::on_code_checked(uc_engine* uc, HookState& s, uint32_t pc, uint32_t size) {
    if (s.checks.resuming) { // checked below already: it now runs with its accesses hooked
        s.checks.resuming = false;
        return true;
    }
    s.pass_over_it(pc);
    if (s.it.block.inside(pc) && !s.it.at_run_to) {
        // The engine would not stop here: what must stop inside the block was found at its IT
        // instruction. A lowered priority is seen after the block.
        if (s.checks.watch_masks) {
            s.watch_hit(pc);
        }
        s.last_pc = pc;
        s.next_sequential = pc + size;
        return true;
    }
    if (s.cpu->breaks_at(pc)) { // before the instruction does anything
        s.cpu->debug_.break_hit = pc;
        s.cpu->stop_for_debugger();
        return false;
    }
    s.last_pc = pc;
    s.ran_outside_flash = s.ran_outside_flash || pc >= CODE_OUTSIDE_FLASH;
    const bool jumped = pc != s.next_sequential;
    s.next_sequential = pc + size;
    if (jumped && s.probe.on_jump(pc, s.cycles - 1)) {
        s.stopped.by_hook = true;
        s.stopped.reason = Stop::LoopHead;
        uc_emu_stop(uc);
        return false;
    }
    if (s.checks.watch_masks) {
        s.watch_hit(pc);
    }
    if (s.checks.watch_divides && s.divides_by_zero(pc)) {
        s.stopped.by_hook = true;
        s.stopped.reason = Stop::DivideByZero;
        s.stopped.value = pc;
        uc_emu_stop(uc);
        return false;
    }
    if (s.cycles > s.deadline || s.checks.stop) {
        s.stopped.by_hook = true;
        s.stopped.reason = s.checks.stop ? Stop::Requested : Stop::Deadline;
        uc_emu_stop(uc);
        return false;
    }
    if (!s.classes.needs_look(pc) ||
        (s.it.at_run_to && !thumb::it_condition_passes(s.cpu->reg(UC_ARM_REG_XPSR)))) {
        return true; // nothing to look at, or an instruction that its IT condition passes over
    }
    const uint16_t code = s.code_class(pc, size);
    if ((code & CodeClasses::IT) != 0) {
        if (!s.open_it_block(pc)) {
            return true;
        }
        s.stopped.by_hook = true;
        uc_emu_stop(uc);
        return false;
    }
    if (const Fixup fixup = s.fixup_for(pc, code); fixup != Fixup::None) {
        s.stopped.by_hook = true;
        s.fixup = fixup;
        uc_emu_stop(uc);
        return false;
    }
    if (s.stop_at_fp && (code & CodeClasses::FP) != 0) {
        s.stopped.by_hook = true;
        s.stopped.reason = Stop::FpInstruction;
        s.stopped.value = pc;
        uc_emu_stop(uc);
        return false;
    }
    if (!s.access.checking && s.may_fault_unaligned(code)) [[unlikely]] {
        s.stopped.by_hook = true;
        s.access.recheck = true;
        uc_emu_stop(uc);
        return false;
    }
    return true;
}

void Cpu::HookState::watch_hit(uint32_t pc) {
    if (unmasked) {
        unmasked = false;
        checks.stop = true; // the previous instruction may have let a pending exception in
        return;
    }
    uint16_t first = 0;
    unmasked = cpu->read_memory(pc, &first, sizeof first) && may_unmask(first);
}

bool Cpu::HookState::divides_by_zero(uint32_t pc) const {
    uint16_t at[2] = {0, 0};
    if (!cpu->read_memory(pc, at, sizeof at)) {
        return false;
    }
    const int rm = divisor_register(at[0], at[1]);
    return rm >= 0 && rm < 13 && cpu->reg(UC_ARM_REG_R0 + rm) == 0;
}

// A load exclusive opens the monitor; a store exclusive after an exception entry or return
// (which close it) fails.
Cpu::Fixup Cpu::HookState::fixup_for(uint32_t pc, uint16_t code) {
    if ((code & CodeClasses::FIXED_TO_FLOAT) != 0) {
        return (cpu->reg(UC_ARM_REG_FPSCR) & FPSCR_RMODE) != 0 ? Fixup::RoundToNearest
                                                               : Fixup::None;
    }
    if ((code & CodeClasses::EXCLUSIVE) == 0) {
        return Fixup::None;
    }
    uint16_t at[2] = {0, 0};
    if (!cpu->read_memory(pc, at, sizeof at) || !store_exclusive(at[0], at[1])) {
        monitor_closed = false;
        return Fixup::None;
    }
    return monitor_closed ? Fixup::FailExclusive : Fixup::None;
}

// Without the access hooks, an instruction that needs a word-aligned address is stopped before
// it runs when its base register is off a word; it then runs again with its accesses checked
// (it may still access nothing, or only bytes).
bool Cpu::HookState::may_fault_unaligned(uint16_t code) const {
    const int n = CodeClasses::base_register(code);
    return n >= 0 && (cpu->reg(core_register_id(n)) & 3U) != 0;
}

uint16_t Cpu::HookState::code_class(uint32_t pc, uint32_t size) {
    return classes.at(pc, size, [this](uint32_t address, uint16_t* halfwords, size_t bytes) {
        return cpu->read_memory(address, halfwords, bytes);
    });
}

void Cpu::HookState::count_passed_over(uint32_t pc) {
    const unsigned passed = it.block.passed_over(next_sequential, pc, [this](uint32_t address) {
        if (counts != nullptr) {
            counts->skipped_over(address);
        }
    });
    if (passed != 0) {
        cycles += passed; // a Cortex-M4 takes a cycle for each
        next_sequential = pc;
    }
}

bool Cpu::HookState::open_it_block(uint32_t pc) {
    if (!it.block.reopen(pc)) {
        uint16_t first = 0;
        if (!cpu->read_memory(pc, &first, sizeof first)) {
            return false;
        }
        it.block.open(
            pc, thumb::it_block_size(first),
            [this](uint32_t address) { return cpu->instruction_length(address); },
            [this](uint32_t address, uint32_t length) { return code_class(address, length); });
    }
    it.run_to = first_to_look_at(0, 0);
    return it.run_to != 0;
}

uint32_t Cpu::HookState::first_to_look_at(unsigned from, Cycles ahead) {
    // The common case: the block ends before the deadline and holds nothing to look at.
    if (cycles + ahead + (it.block.size() - from) <= deadline &&
        (it.block.classes() & classes.mask()) == 0 && !classes.any_marked() &&
        !checks.watch_divides) {
        return 0;
    }
    for (unsigned n = from; n < it.block.size(); ++n) {
        const uint32_t pc = it.block.at(n);
        if (cycles + ahead + (n - from) + 1 > deadline || cpu->breaks_at(pc)) {
            return pc;
        }
        const uint16_t code = code_class(pc, it.block.length(n));
        if (fixup_for(pc, code) != Fixup::None || (stop_at_fp && (code & CodeClasses::FP) != 0) ||
            (!access.checking && may_fault_unaligned(code)) ||
            (checks.watch_divides && divides_by_zero(pc))) {
            return pc;
        }
    }
    return 0;
}

bool Cpu::HookState::faults_unaligned(uint32_t address, int size) const {
    const uint32_t alignment = size >= 4 ? 3U : static_cast<uint32_t>(size) - 1U;
    if ((address & alignment) == 0) {
        return false;
    }
    if (access.trap_unaligned) {
        return true;
    }
    uint16_t at[2] = {0, 0};
    return size >= 4 && cpu->read_memory(last_pc, at, sizeof at) &&
           needs_word_alignment(at[0], at[1]);
}

// The engine stops after the access that a hook stops it in, with PC on the instruction and no
// register changed; but a store has written its bytes by then (they are put back) and a
// peripheral would see the access (it is dropped).
void Cpu::fault_unaligned(uint32_t address, size_t size) {
    const uint8_t* p = host_address(address, size);
    if (p != nullptr && size <= undo_.bytes.size()) {
        undo_ = {.address = address, .size = size};
        std::memcpy(undo_.bytes.data(), p, size);
    }
    hook_.access.dropping = true;
    hook_.stopped.by_hook = true;
    stop_from_hook(Stop::Unaligned, hook_.last_pc);
}

bool Cpu::on_read(uc_engine* /*uc*/, uc_mem_type /*type*/, uint64_t address, int size,
                  int64_t /*value*/, void* user) {
    auto& s = *static_cast<HookState*>(user);
    const auto at = static_cast<uint32_t>(address);
    if (s.faults_unaligned(at, size)) {
        s.cpu->fault_unaligned(at, static_cast<size_t>(size));
    }
    return true;
}

bool Cpu::on_write(uc_engine* /*uc*/, uc_mem_type /*type*/, uint64_t address, int size,
                   int64_t value, void* user) {
    auto& s = *static_cast<HookState*>(user);
    const auto at = static_cast<uint32_t>(address);
    if (s.faults_unaligned(at, size)) {
        s.cpu->fault_unaligned(at, static_cast<size_t>(size));
        return true;
    }
    if (s.probe.state() != LoopProbe::State::Probing || s.memory_changed) {
        return true;
    }
    const uint8_t* p = s.cpu->host_address(at, static_cast<size_t>(size));
    auto v = static_cast<uint64_t>(value);
    for (int i = 0; p != nullptr && i < size; ++i, v >>= 8U) {
        if (p[i] != static_cast<uint8_t>(v)) {
            s.memory_changed = true;
            break;
        }
    }
    return true;
}

// The value an exception return branched to: the engine keeps it without bit 0, but a BX has it
// whole in its register (an invalid EXC_RETURN may have bit 0 clear).
uint32_t Cpu::exc_return_value(uint32_t pc) const {
    uint16_t bx = 0;
    constexpr uint16_t BX_MASK = 0xFF87U;
    constexpr uint16_t BX = 0x4700U;
    if (read_memory(hook_.last_pc, &bx, sizeof bx) && (bx & BX_MASK) == BX) {
        const auto m = static_cast<int>((bx >> 3U) & 0xFU);
        if (m < 15) {
            return reg(core_register_id(m));
        }
    }
    return pc | 1U;
}

void Cpu::on_interrupt(uc_engine* uc, uint32_t number, void* user) {
    auto& s = *static_cast<HookState*>(user);
    uint32_t pc = 0;
    uc_reg_read(uc, UC_ARM_REG_PC, &pc);
    switch (number) {
    case INTNO_EXCEPTION_EXIT: // PC holds EXC_RETURN without its bit 0
        s.cpu->stop_from_hook(Stop::ExceptionReturn, s.cpu->exc_return_value(pc));
        break;
    case INTNO_SVC:
        s.cpu->stop_from_hook(Stop::Svc, pc);
        break;
    case INTNO_BKPT:
        s.cpu->stop_from_hook(Stop::Breakpoint, pc);
        break;
    case INTNO_PREFETCH_ABORT: // PC holds the address that could not be fetched
        s.cpu->stop_from_hook(Stop::FetchFault, pc);
        break;
    case INTNO_DATA_ABORT: // the engine's own alignment check of an exclusive access
        s.stopped.by_hook = true;
        s.cpu->stop_from_hook(Stop::Unaligned, pc);
        break;
    default:
        s.cpu->stop_from_hook(Stop::Unknown, number);
        break;
    }
}

bool Cpu::on_invalid(uc_engine* uc, void* user) {
    auto& s = *static_cast<HookState*>(user);
    uint32_t pc = 0;
    uc_reg_read(uc, UC_ARM_REG_PC, &pc);
    uint16_t at[2] = {0, 0};
    uint16_t before = 0;
    s.cpu->read_memory(pc, at, sizeof at);
    s.cpu->read_memory(pc - 2, &before, sizeof before);
    if (!is_udf(at[0], at[1]) && (before == WFE || before == YIELD)) {
        s.stopped.reason = Stop::Wfe;
        return true;
    }
    s.stopped.reason = Stop::UndefinedInstruction;
    s.stopped.value = pc;
    return false;
}

// A load or store outside the memory map: the engine stops with an error; the address is kept
// for BFAR. An access off its alignment faults as that first, as the core checks alignment
// before it accesses anything.
bool Cpu::on_unmapped(uc_engine* /*uc*/, uc_mem_type /*type*/, uint64_t address, int size,
                      int64_t /*value*/, void* user) {
    auto& s = *static_cast<HookState*>(user);
    s.access.unmapped_address = static_cast<uint32_t>(address);
    s.access.unmapped_unaligned = s.faults_unaligned(s.access.unmapped_address, size);
    return false;
}

uint64_t Cpu::on_mmio_read(uc_engine* /*uc*/, uint64_t offset, unsigned size, void* user) {
    auto* cpu = static_cast<Cpu*>(user);
    if (cpu->hook_.access.dropping) {
        return 0;
    }
    return cpu->bus_.read(PERIPHERAL_BASE + static_cast<uint32_t>(offset), size);
}

void Cpu::on_mmio_write(uc_engine* /*uc*/, uint64_t offset, unsigned size, uint64_t value,
                        void* user) {
    auto* cpu = static_cast<Cpu*>(user);
    if (!cpu->hook_.access.dropping) {
        cpu->bus_.write(PERIPHERAL_BASE + static_cast<uint32_t>(offset), size,
                        static_cast<uint32_t>(value));
    }
}

uint64_t Cpu::on_ppb_read(uc_engine* /*uc*/, uint64_t offset, unsigned size, void* user) {
    auto* cpu = static_cast<Cpu*>(user);
    if (cpu->hook_.access.dropping) {
        return 0;
    }
    return cpu->bus_.read(PPB_BASE + static_cast<uint32_t>(offset), size);
}

void Cpu::on_ppb_write(uc_engine* /*uc*/, uint64_t offset, unsigned size, uint64_t value,
                       void* user) {
    auto* cpu = static_cast<Cpu*>(user);
    if (!cpu->hook_.access.dropping) {
        cpu->bus_.write(PPB_BASE + static_cast<uint32_t>(offset), size,
                        static_cast<uint32_t>(value));
    }
}

// Hooked accesses take the engine's slow path, loads and stores alike: the hooks are in only
// while they have something to check.
void Cpu::hook_accesses(bool checking) {
    const bool writes = checking || hook_.probe.state() == LoopProbe::State::Probing;
    const auto put = [this](uc_hook& hook, bool on, int type, void* callback) {
        if (on == (hook != 0)) {
            return;
        }
        if (on) {
            check(uc_hook_add(uc_, &hook, type, callback, &hook_, 1, 0), "access hook");
        } else {
            uc_hook_del(uc_, hook);
            hook = 0;
        }
    };
    if (checking && read_hook_ == 0) {
        // The engine decides at translation whether an access calls the hooks: code translated
        // without them would go on without them.
        uc_ctl_flush_tlb(uc_);
    }
    put(read_hook_, checking, UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_read));
    put(write_hook_, writes, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_write));
    hook_.access.checking = checking;
    hook_.look_for_classes();
}

uc_err Cpu::start(uint32_t pc, uint32_t until) {
    ++starts_;
    hook_.ran_outside_flash = hook_.ran_outside_flash || pc >= CODE_OUTSIDE_FLASH;
    // The engine stops at an end address only in code translated while it was the end: what
    // holds the address is translated again before, and after, so that no other run stops there.
    if (until != 0) {
        uc_ctl_remove_cache(uc_, until, until + 2U);
    }
    const uc_err err = uc_emu_start(uc_, pc | 1U, until, 0, 0);
    if (until != 0) {
        uc_ctl_remove_cache(uc_, until, until + 2U);
    }
    if (hook_.it.block.inside(hook_.next_sequential)) { // a block's last instructions, passed over
        hook_.count_passed_over(reg(UC_ARM_REG_PC) & ~1U);
    }
    return err;
}

uint32_t Cpu::instruction_length(uint32_t pc) const {
    uint16_t first = 0;
    return read_memory(pc, &first, sizeof first) && thumb::is_wide(first) ? 4U : 2U;
}

uc_err Cpu::resume(uint32_t at, bool checked, bool restart) {
    const std::optional<unsigned> n = hook_.it.block.index(at);
    if (n && checked) {
        // An access that faults inside a block stops the engine only after the instruction: it
        // runs alone, and a fault leaves the IT state as it was before it.
        hook_.it.run_to = at + instruction_length(at);
        const uint32_t xpsr = reg(UC_ARM_REG_XPSR);
        const uc_err err = start(at, hook_.it.run_to);
        if (hook_.stopped.by_hook && hook_.last_pc == at) {
            set_it_state(xpsr);
        }
        return err;
    }
    if (n && !restart) {
        hook_.it.run_to = hook_.first_to_look_at(*n + 1, 1);
    }
    return start(reg(UC_ARM_REG_PC), hook_.it.run_to);
}

bool Cpu::arrived_at_run_to() {
    const uint32_t pc = std::exchange(hook_.it.run_to, 0);
    const uint32_t size = instruction_length(pc);
    ++hook_.cycles; // as the hook counts it
    hook_.it.at_run_to = true;
    const bool runs = on_code_checked(uc_, hook_, pc, size);
    hook_.it.at_run_to = false;
    if (!runs) {
        return false;
    }
    if (thumb::it_condition_passes(reg(UC_ARM_REG_XPSR))) {
        --hook_.cycles; // counted again as it runs
        hook_.checks.resuming = true;
    } else if (hook_.counts != nullptr) {
        hook_.counts->skipped_over(pc); // the engine passes over it: its cycle is counted here
    }
    if (const std::optional<unsigned> n = hook_.it.block.index(pc)) {
        hook_.it.run_to = hook_.first_to_look_at(*n + 1, 1);
    }
    return true;
}

StopInfo Cpu::run(Cycles deadline) {
    hook_.deadline = deadline;
    hook_.checks.stop = false;
    hook_.unmasked = false;
    hook_.next_sequential = reg(UC_ARM_REG_PC) & ~1U;
    if (const auto stop = interpret_run()) {
        return *stop;
    }
    release_registers();
    return run_engine();
}

// Runs the instruction at PC alone in the engine, for one that the engine gets wrong: for a
// VCVT from fixed point, with RMode at nearest (the engine follows FPSCR.RMode, the
// architecture rounds that conversion to nearest); for a STREX after an exception cleared the
// monitor, with its store undone and its status 1 (the engine keeps its monitor across the
// exceptions it does not take itself). The engine's error when it stopped the run (a fault, a
// stop), nullopt when the run goes on.
std::optional<uc_err> Cpu::run_one_fixed_up() {
    const Fixup fixup = std::exchange(hook_.fixup, Fixup::None);
    const uint32_t pc = reg(UC_ARM_REG_PC);
    const uint32_t fpscr = reg(UC_ARM_REG_FPSCR);
    std::optional<StoreExclusive> store;
    std::array<uint8_t, 4> kept{};
    if (fixup == Fixup::RoundToNearest) {
        set_reg(UC_ARM_REG_FPSCR, fpscr & ~FPSCR_RMODE);
    } else if (uint16_t at[2] = {0, 0}; read_memory(pc, at, sizeof at)) {
        store = store_exclusive(at[0], at[1]);
        if (store) {
            store->address = reg(core_register_id(store->base)) + store->offset;
            read_memory(store->address, kept.data(), store->size);
        }
    }
    // Up to the next instruction: an end address stops the engine there, inside an IT block too.
    const uint32_t next = pc + 4U;
    const uc_err err = start(pc, next);
    const uint32_t reached = reg(UC_ARM_REG_PC) & ~1U;
    if (fixup == Fixup::RoundToNearest) {
        set_reg(UC_ARM_REG_FPSCR, (reg(UC_ARM_REG_FPSCR) & ~FPSCR_RMODE) | (fpscr & FPSCR_RMODE));
    } else if (store && reached != pc) {
        write_memory(store->address, kept.data(), store->size);
        set_reg(core_register_id(store->status), 1);
    }
    if (err != UC_ERR_OK || hook_.stopped.by_hook || hook_.stopped.reason != Stop::Unknown ||
        reached != next) {
        return err;
    }
    hook_.next_sequential = next;
    return std::nullopt;
}

// Goes on from PC, where the interpreter left off if it ran first.
StopInfo Cpu::run_engine() {
    hook_.stopped.by_hook = false;
    hook_.access.dropping = false;
    hook_.stopped.reason = Stop::Unknown;
    hook_.stopped.value = 0;
    hook_.access.unmapped_unaligned = false;
    hook_accesses(hook_.access.trap_unaligned);
    // A run that starts inside an IT block first checks the instruction it stands at.
    const uint32_t pc = reg(UC_ARM_REG_PC) & ~1U;
    hook_.it.run_to = hook_.it.block.inside(pc) ? pc : 0;
    uc_err err = hook_.it.run_to != 0 ? UC_ERR_OK : start(pc);
    for (;;) {
        if (hook_.it.run_to == 0 && !hook_.access.recheck && hook_.fixup == Fixup::None) {
            break; // the common case: nothing to go on with
        }
        const uint32_t at = reg(UC_ARM_REG_PC) & ~1U;
        if (hook_.it.run_to != 0 && hook_.it.run_to == at && err == UC_ERR_OK &&
            !hook_.stopped.by_hook && arrived_at_run_to()) {
            err = start(at, hook_.it.run_to);
            continue;
        }
        // Stopped before an instruction to check, to run alone set right, or (an IT
        // instruction) to run its block up to the instruction to look at.
        const bool restart =
            hook_.stopped.by_hook && hook_.it.run_to != 0 && hook_.it.block.opened_by(at);
        if (!hook_.access.recheck && hook_.fixup == Fixup::None && !restart) {
            break;
        }
        hook_.stopped.by_hook = false;
        hook_.checks.resuming = true;
        --hook_.cycles; // counted again as it runs
        const bool checked = hook_.access.recheck;
        if (checked) {
            hook_.access.recheck = false;
            hook_accesses(true);
        } else if (hook_.fixup != Fixup::None) {
            if (const auto stopped = run_one_fixed_up()) {
                err = *stopped;
                break;
            }
        }
        err = resume(at, checked, restart);
    }
    hook_.it.run_to = 0;
    if (undo_.size != 0) {
        write_memory(undo_.address, undo_.bytes.data(), undo_.size);
        undo_.size = 0;
    }
    if (hook_.stopped.by_hook) {
        --hook_.cycles; // the last hooked instruction did not execute
        return {hook_.stopped.reason, hook_.stopped.value};
    }
    switch (err) {
    case UC_ERR_OK:
        break;
    case UC_ERR_INSN_INVALID:
        return {Stop::UndefinedInstruction, reg(UC_ARM_REG_PC)};
    case UC_ERR_EXCEPTION:
        return {hook_.stopped.reason, hook_.stopped.value};
    default:
        if (hook_.access.unmapped_unaligned) {
            return {Stop::Unaligned, hook_.last_pc};
        }
        return {Stop::BusFault, hook_.access.unmapped_address};
    }
    if (hook_.stopped.reason != Stop::Unknown) {
        return {hook_.stopped.reason, hook_.stopped.value};
    }
    uint16_t before = 0;
    read_memory(reg(UC_ARM_REG_PC) - 2, &before, sizeof before);
    return {before == WFI ? Stop::Wfi : Stop::Unknown, 0};
}

} // namespace emu
