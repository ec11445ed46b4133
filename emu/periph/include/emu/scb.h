// The system control registers of the Cortex-M4 (SCB with ICTR and ACTLR, and the FP
// extension's FPCCR, FPCAR and FPDSCR): CPUID, ICSR, VTOR, AIRCR, SCR, CCR, SHPR, SHCSR, the
// fault status, CPACR. Offsets are from the start of the System Control Space, over which
// these registers lie in three windows.
#pragma once

#include "emu/context.h"
#include "emu/register_block.h"

#include <optional>

namespace emu {

inline constexpr uint32_t SCS_BASE = 0xE000E000U;

// Where the SCB's registers lie in the System Control Space: offset and size.
struct ScsWindow {
    uint32_t offset;
    uint32_t size;
};
inline constexpr ScsWindow SCB_WINDOWS[] = {{0x000, 0x010}, {0xD00, 0x200}, {0xF04, 0xFC}};

// Fault status bits the core records when it raises a fault.
namespace fault_status {
inline constexpr uint32_t CFSR_IACCVIOL = 1U << 0;
inline constexpr uint32_t CFSR_PRECISERR = 1U << 9;
inline constexpr uint32_t CFSR_BFARVALID = 1U << 15;
inline constexpr uint32_t CFSR_UNDEFINSTR = 1U << 16;
inline constexpr uint32_t CFSR_INVSTATE = 1U << 17;
inline constexpr uint32_t CFSR_INVPC = 1U << 18;
inline constexpr uint32_t CFSR_NOCP = 1U << 19;
inline constexpr uint32_t CFSR_UNALIGNED = 1U << 24;
inline constexpr uint32_t CFSR_DIVBYZERO = 1U << 25;
inline constexpr uint32_t HFSR_FORCED = 1U << 30;
} // namespace fault_status

// FPCCR's state of a lazily stacked FP context.
namespace fpccr {
inline constexpr uint32_t LSPACT = 1U << 0; // the frame has room for it, not yet written
inline constexpr uint32_t USER = 1U << 1;   // taken from unprivileged thread code
inline constexpr uint32_t THREAD = 1U << 3; // taken from thread mode
inline constexpr uint32_t HFRDY = 1U << 4;  // HardFault could be taken then
inline constexpr uint32_t MMRDY = 1U << 5;  // MemManage could be taken then
inline constexpr uint32_t BFRDY = 1U << 6;  // BusFault could be taken then
inline constexpr uint32_t MONRDY = 1U << 8; // DebugMonitor could be taken then
inline constexpr uint32_t FRAME_STATE = LSPACT | USER | THREAD | HFRDY | MMRDY | BFRDY | MONRDY;
} // namespace fpccr

class Scb final : public RegisterBlock<Scb> {
  public:
    explicit Scb(Context& context);

    [[nodiscard]] std::string_view name() const override { return "SCB"; }
    static Table registers();

    // A fault was raised: record its status (and the bus fault address, if any).
    void record_fault(uint32_t cfsr_bits, bool forced, std::optional<uint32_t> bfar);

    [[nodiscard]] uint32_t vtor() const { return vtor_; }
    [[nodiscard]] uint32_t cpacr() const { return cpacr_; }
    // CP10 gives privileged (01) or full (11) access; the code runs privileged.
    [[nodiscard]] bool fpu_enabled() const;
    // CCR.DIV_0_TRP: SDIV and UDIV by zero fault instead of giving 0.
    [[nodiscard]] bool divide_by_zero_traps() const;
    // CCR.UNALIGN_TRP: every unaligned access faults, not only those of LDM, STM, LDRD, ...
    [[nodiscard]] bool unaligned_traps() const;
    [[nodiscard]] bool reset_requested() const { return reset_requested_; }
    // SCR.SLEEPONEXIT: a return to thread mode sleeps instead of running thread code.
    [[nodiscard]] bool sleep_on_exit() const;
    // FPCCR.LSPEN: an exception entry reserves room for the FP context instead of stacking it.
    [[nodiscard]] bool lazy_stacking() const;
    // FPCCR.LSPACT: an FP context waits to be written at FPCAR.
    [[nodiscard]] bool lazy_fp_pending() const { return (fpccr_ & fpccr::LSPACT) != 0; }
    [[nodiscard]] uint32_t fpcar() const { return fpcar_; }
    // An exception entry reserved room for the FP context at `address` (S0's slot); `state`
    // holds LSPACT and the flags of the moment it was taken (fpccr::FRAME_STATE).
    void reserve_fp_context(uint32_t address, uint32_t state);
    // The reserved FP context was written, or its exception returned: LSPACT is cleared.
    void end_lazy_fp() { fpccr_ &= ~fpccr::LSPACT; }

  private:
    [[nodiscard]] uint32_t read_icsr(uint32_t index) const;
    void write_icsr(const WriteAccess& access);
    [[nodiscard]] uint32_t read_aircr(uint32_t index) const;
    void write_aircr(const WriteAccess& access);
    void write_scr(const WriteAccess& access);
    void write_ccr(const WriteAccess& access);
    [[nodiscard]] uint32_t read_shpr(uint32_t index) const;
    void write_shpr(const WriteAccess& access);
    [[nodiscard]] uint32_t read_shcsr(uint32_t index) const;
    void write_shcsr(const WriteAccess& access);
    void write_cfsr(const WriteAccess& access);
    void write_hfsr(const WriteAccess& access);
    void write_bfar(const WriteAccess& access);
    void write_fpccr(const WriteAccess& access);
    void write_fpcar(const WriteAccess& access);
    void write_fpdscr(const WriteAccess& access);

    Context& ctx_;
    uint32_t vtor_ = 0;
    uint32_t scr_ = 0;
    uint32_t ccr_ = 0;
    uint32_t cfsr_ = 0;
    uint32_t hfsr_ = 0;
    uint32_t bfar_ = 0;
    uint32_t cpacr_ = 0;
    uint32_t fpccr_ = 0;
    uint32_t fpcar_ = 0;
    uint32_t fpdscr_ = 0;
    bool reset_requested_ = false;
};

} // namespace emu
