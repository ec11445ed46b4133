#include "emu/exceptions.h"

#include "emu/cpu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace emu {

namespace {

constexpr uint32_t CONTROL_NPRIV = 1U << 0;
constexpr uint32_t CONTROL_SPSEL = 1U << 1;
constexpr uint32_t CONTROL_FPCA = 1U << 2;
constexpr uint32_t XPSR_ALIGNED = 1U << 9;
constexpr uint32_t XPSR_IPSR = 0x1FFU;
constexpr uint32_t XPSR_FLAGS = 0xF80F0000U; // N Z C V Q and GE
constexpr uint32_t EXC_RETURN_BASE = 0xFFFFFFE1U;
constexpr uint32_t EXC_RETURN_BASIC = 1U << 4;
constexpr uint32_t EXC_RETURN_THREAD = 1U << 3;
constexpr uint32_t EXC_RETURN_PSP = 1U << 2;

constexpr int CALLER_SAVED[] = {UC_ARM_REG_R0, UC_ARM_REG_R1,  UC_ARM_REG_R2,
                                UC_ARM_REG_R3, UC_ARM_REG_R12, UC_ARM_REG_LR};

bool valid_exc_return(uint32_t value) {
    const uint32_t low = value & 0x1FU;
    return (value | 0x1CU) == 0xFFFFFFFDU && (low & 3U) == 1U &&
           ((value & EXC_RETURN_THREAD) != 0 || (value & EXC_RETURN_PSP) == 0);
}

} // namespace

Masks ExceptionUnit::masks() const {
    return {cpu_.reg(UC_ARM_REG_PRIMASK) != 0, cpu_.reg(UC_ARM_REG_FAULTMASK) != 0,
            static_cast<uint8_t>(cpu_.reg(UC_ARM_REG_BASEPRI))};
}

int ExceptionUnit::current() const {
    return static_cast<int>(cpu_.reg(UC_ARM_REG_XPSR) & XPSR_IPSR);
}

Frame ExceptionUnit::frame_for(const CoreRegisters& regs, uint32_t return_address, bool thumb) {
    const bool handler = (regs.xpsr & XPSR_IPSR) != 0;
    const bool on_psp = !handler && (regs.control & CONTROL_SPSEL) != 0;
    const bool fp = (regs.control & CONTROL_FPCA) != 0;
    Frame frame;
    frame.words = fp ? Frame::FP_WORDS : Frame::BASIC_WORDS;
    const bool realign = (regs.sp & 4U) != 0;
    frame.address = (regs.sp - frame.words * 4U) & ~7U;
    frame.exc_return = EXC_RETURN_BASE | (fp ? 0U : EXC_RETURN_BASIC) |
                       (handler ? 0U : EXC_RETURN_THREAD) | (on_psp ? EXC_RETURN_PSP : 0U);
    std::array<uint32_t, Frame::FP_WORDS>& f = frame.values;
    f = {regs.r[0], regs.r[1], regs.r[2], regs.r[3], regs.r[12], regs.lr};
    f[6] = return_address & ~1U;
    f[7] = (regs.xpsr & ~(XPSR_ALIGNED | XPSR_THUMB)) | (realign ? XPSR_ALIGNED : 0U) |
           (thumb ? XPSR_THUMB : 0U);
    if (fp) {
        std::copy_n(regs.s.begin(), 16, f.begin() + 8);
        f[24] = regs.fpscr;
    }
    return frame;
}

// With lazy stacking on, an FP frame gets room for S0-S15 and FPSCR but not their values: FPCCR
// and FPCAR note where they go, and the first FP instruction of the handler writes them.
uint32_t ExceptionUnit::lazy_fp_state(const CoreRegisters& regs) const {
    const bool thread = (regs.xpsr & XPSR_IPSR) == 0;
    const int priority = nvic_.execution_priority(masks());
    const auto ready = [&](int fault) {
        return nvic_.enabled(fault) && nvic_.group_priority(fault) < priority;
    };
    return fpccr::LSPACT | (thread && (regs.control & CONTROL_NPRIV) != 0 ? fpccr::USER : 0U) |
           (thread ? fpccr::THREAD : 0U) | (priority > -1 ? fpccr::HFRDY : 0U) |
           (ready(exc::MEM_MANAGE) ? fpccr::MMRDY : 0U) |
           (ready(exc::BUS_FAULT) ? fpccr::BFRDY : 0U);
}

bool ExceptionUnit::enter(int number, uint32_t return_address) {
    const CoreRegisters regs = cpu_.registers();
    const uint32_t control = regs.control;
    const uint32_t xpsr = regs.xpsr;
    const Frame frame = frame_for(regs, return_address, thumb_);
    const bool on_psp = (frame.exc_return & EXC_RETURN_PSP) != 0;
    const bool lazy = frame.words == Frame::FP_WORDS && scs_.scb().lazy_stacking();
    const uint32_t written = lazy ? Frame::BASIC_WORDS : frame.words;
    const auto vector = vector_of(number);
    if (!vector || !cpu_.write_memory(frame.address, frame.values.data(), size_t{written} * 4U)) {
        return false;
    }
    if (lazy) {
        scs_.scb().reserve_fp_context(frame.address + Frame::BASIC_WORDS * 4U, lazy_fp_state(regs));
    }
    cpu_.set_reg(on_psp ? UC_ARM_REG_PSP : UC_ARM_REG_MSP, frame.address);
    cpu_.set_reg(UC_ARM_REG_CONTROL, control & ~(CONTROL_FPCA | CONTROL_SPSEL));
    cpu_.set_reg(UC_ARM_REG_LR, frame.exc_return);
    activate(number, *vector, xpsr);
    return true;
}

std::optional<uint32_t> ExceptionUnit::vector_of(int number) const {
    uint32_t vector = 0;
    if (!cpu_.read_memory(scs_.vtor() + static_cast<uint32_t>(number) * 4U, &vector,
                          sizeof vector)) {
        return std::nullopt;
    }
    return vector;
}

// The handler's start, after the frame is stacked (or kept, when tail-chained).
void ExceptionUnit::activate(int number, uint32_t vector, uint32_t xpsr) {
    if (ExecutionCounts* counts = cpu_.execution_counts()) {
        counts->entered_exception();
    }
    cpu_.clear_exclusive_monitor();
    thumb_ = (vector & 1U) != 0; // without it the handler's first instruction faults
    cpu_.set_reg(UC_ARM_REG_XPSR_NZCVQG,
                 (xpsr & XPSR_FLAGS) | XPSR_THUMB | static_cast<uint32_t>(number));
    cpu_.set_it_state(0); // the handler starts outside any IT block
    cpu_.refresh_mode();
    cpu_.set_reg(UC_ARM_REG_PC, vector & ~1U);
    nvic_.set_active(number, true); // while still pending: the NVIC times the wait
    nvic_.set_pending(number, false);
    nvic_.set_current(number);
}

bool ExceptionUnit::exit(uint32_t exc_return) {
    const int number = current();
    if (!valid_exc_return(exc_return) || number == 0) {
        return false;
    }
    const bool to_thread = (exc_return & EXC_RETURN_THREAD) != 0;
    const bool on_psp = (exc_return & EXC_RETURN_PSP) != 0;
    const bool fp = (exc_return & EXC_RETURN_BASIC) == 0;
    const uint32_t words = fp ? Frame::FP_WORDS : Frame::BASIC_WORDS;
    const uint32_t frame = cpu_.reg(on_psp ? UC_ARM_REG_PSP : UC_ARM_REG_MSP);
    std::array<uint32_t, Frame::FP_WORDS> f{};
    if (!cpu_.read_memory(frame, f.data(), size_t{words} * 4U)) {
        return false;
    }
    const uint32_t stacked_xpsr = f[7];
    if (to_thread != ((stacked_xpsr & XPSR_IPSR) == 0)) {
        return false; // the frame's mode does not match EXC_RETURN
    }
    deactivate(number);
    if (ExecutionCounts* counts = cpu_.execution_counts()) {
        counts->returned_from_exception();
    }
    // An exception that may pre-empt the context returned to is taken at once, on the frame
    // already stacked: nothing is popped or stacked again, and the FP state stays as it is.
    if (const int next = nvic_.to_take(masks()); next != 0) {
        if (const auto vector = vector_of(next)) {
            cpu_.set_reg(UC_ARM_REG_CONTROL, cpu_.reg(UC_ARM_REG_CONTROL) & ~CONTROL_FPCA);
            activate(next, *vector, cpu_.reg(UC_ARM_REG_XPSR));
            return true;
        }
    }

    cpu_.set_reg(UC_ARM_REG_XPSR_NZCVQG, stacked_xpsr & ~XPSR_ALIGNED);
    cpu_.set_it_state(stacked_xpsr); // back inside the IT block it was taken in, if any
    cpu_.refresh_mode();
    const uint32_t control = cpu_.reg(UC_ARM_REG_CONTROL) & ~(CONTROL_FPCA | CONTROL_SPSEL);
    cpu_.set_reg(UC_ARM_REG_CONTROL,
                 control | (fp ? CONTROL_FPCA : 0U) | (on_psp ? CONTROL_SPSEL : 0U));
    const uint32_t sp = frame + words * 4U + ((stacked_xpsr & XPSR_ALIGNED) != 0 ? 4U : 0U);
    cpu_.set_reg(on_psp ? UC_ARM_REG_PSP : UC_ARM_REG_MSP, sp);
    for (size_t i = 0; i < 6; ++i) {
        cpu_.set_reg(CALLER_SAVED[i], f.at(i));
    }
    if (fp && scs_.scb().lazy_fp_pending()) {
        scs_.scb().end_lazy_fp(); // never written: the registers still hold the context
    } else if (fp) {
        for (size_t i = 0; i < 16; ++i) {
            cpu_.set_reg(UC_ARM_REG_S0 + static_cast<int>(i), f.at(8 + i));
        }
        cpu_.set_reg(UC_ARM_REG_FPSCR, f[24]);
    }
    cpu_.set_reg(UC_ARM_REG_PC, f[6] & ~1U);
    cpu_.clear_exclusive_monitor();
    nvic_.set_current(static_cast<int>(stacked_xpsr & XPSR_IPSR));
    return true;
}

void ExceptionUnit::save_lazy_fp() {
    const CoreRegisters regs = cpu_.registers();
    std::array<uint32_t, 17> context{};
    std::copy_n(regs.s.begin(), 16, context.begin());
    context[16] = regs.fpscr;
    cpu_.write_memory(scs_.scb().fpcar(), context.data(), sizeof context);
    scs_.scb().end_lazy_fp();
}

// An exception return that cannot be made: the returning exception is deactivated and
// UsageFault (INVPC) is taken on the frame as it stands, with LR holding the value that failed.
FaultEntry ExceptionUnit::fail_return(uint32_t exc_return) {
    const int number = current();
    if (number != 0) {
        deactivate(number);
    }
    const auto escalation = escalated(exc::USAGE_FAULT);
    if (!escalation) {
        return FaultEntry::Lockup;
    }
    const auto [taken, forced] = *escalation;
    const auto vector = vector_of(taken);
    if (!vector) {
        return FaultEntry::LockupOnEntry;
    }
    scs_.record_fault(fault_status::CFSR_INVPC, forced, std::nullopt);
    cpu_.set_reg(UC_ARM_REG_LR, exc_return | 0xF0000000U);
    activate(taken, *vector, cpu_.reg(UC_ARM_REG_XPSR));
    return FaultEntry::Taken;
}

void ExceptionUnit::deactivate(int number) {
    nvic_.set_active(number, false);
    if (number >= exc::FIRST_IRQ && nvic_.level(number - exc::FIRST_IRQ)) {
        nvic_.set_pending(number, true);
    }
    if (number != exc::NMI && cpu_.reg(UC_ARM_REG_FAULTMASK) != 0) {
        cpu_.set_reg(UC_ARM_REG_FAULTMASK, 0); // (a write would take held registers back)
    }
}

// The exception a fault of `kind` is taken as: itself while its handler is enabled and may
// pre-empt, HardFault otherwise (forced, for a fault other than HardFault); nullopt where even
// HardFault cannot pre-empt, and the core locks up.
std::optional<std::pair<int, bool>> ExceptionUnit::escalated(int kind) const {
    const int priority = nvic_.execution_priority(masks());
    if (kind != exc::HARD_FAULT && nvic_.enabled(kind) && nvic_.group_priority(kind) < priority) {
        return std::pair{kind, false};
    }
    if (priority <= -1) {
        return std::nullopt;
    }
    return std::pair{exc::HARD_FAULT, kind != exc::HARD_FAULT};
}

FaultEntry ExceptionUnit::raise_fault(int kind, uint32_t status, uint32_t return_address,
                                      std::optional<uint32_t> bus_address) {
    const auto escalation = escalated(kind);
    if (!escalation) {
        return FaultEntry::Lockup;
    }
    const auto [taken, forced] = *escalation;
    scs_.record_fault(status, forced, bus_address);
    return enter(taken, return_address) ? FaultEntry::Taken : FaultEntry::LockupOnEntry;
}

} // namespace emu
