#include "emu/pwr.h"

namespace emu {

namespace {

// CR1: low-power mode selection, backup domain access, regulator range, low-power run.
constexpr Field CR1_LPMS{0, 0x7U};
constexpr Field CR1_DBP = bit(8);
constexpr Field CR1_VOS{9, 0x3U};
constexpr Field CR1_LPR = bit(14);
constexpr Field CR1_RESERVED15 = bit(15); // kept as written
constexpr uint32_t CR1_WRITABLE =
    CR1_LPMS.mask() | CR1_DBP.mask() | CR1_VOS.mask() | CR1_LPR.mask() | CR1_RESERVED15.mask();
constexpr uint32_t VOS_RANGE1 = 1;
constexpr uint32_t VOS_RANGE2 = 2;

// CR2: voltage detectors, VDDIO2 and VDDUSB valid.
constexpr Field CR2_PVDE_PLS_PVME{0, 0xFFU};
constexpr Field CR2_IOSV = bit(9);
constexpr Field CR2_USV = bit(10);
constexpr uint32_t CR2_WRITABLE = CR2_PVDE_PLS_PVME.mask() | CR2_IOSV.mask() | CR2_USV.mask();

// CR3 after reset: the internal wake-up line on.
constexpr Field CR3_EIWUL = bit(15);

// SR2: the regulator is still reaching the range VOS asks for.
constexpr Field SR2_VOSF = bit(10);

// SCR clears wake-up flags, which are never set here.
constexpr Field SCR_CWUF{0, 0x1FU};
constexpr Field SCR_CSBF = bit(8);

constexpr uint32_t ALL = 0xFFFFFFFFU;

// Time for the regulator to reach a new range: not given in the sources at hand; tens of µs.
constexpr Picoseconds VOS_SETTLE = 20'000'000;

} // namespace

Pwr::Pwr(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {
    reset_registers();
}

Pwr::Table Pwr::registers() {
    static constexpr Register<Pwr> TABLE[] = {
        {.offset = 0x00,
         .name = "CR1",
         .reset = CR1_VOS.val(VOS_RANGE1),
         .writable = CR1_WRITABLE,
         .word = &Pwr::cr1_,
         .on_write = &Pwr::write_cr1},
        {.offset = 0x04, .name = "CR2", .writable = CR2_WRITABLE, .word = &Pwr::cr2_},
        {.offset = 0x08,
         .name = "CR3",
         .reset = CR3_EIWUL.mask(),
         .writable = ALL,
         .word = &Pwr::cr3_},
        {.offset = 0x0C, .name = "CR4", .writable = ALL, .word = &Pwr::cr4_},
        {.offset = 0x10, .name = "SR1"}, // no wake-up flags
        {.offset = 0x14, .name = "SR2", .word = &Pwr::sr2_},
        {.offset = 0x18, .name = "SCR", .writable = SCR_CWUF.mask() | SCR_CSBF.mask()},
    };
    return TABLE;
}

uint32_t Pwr::vos() const {
    return CR1_VOS.get(cr1_);
}

bool Pwr::usb_supply_valid() const {
    return CR2_USV.is_set(cr2_);
}

void Pwr::write_cr1(const WriteAccess& access) {
    uint32_t next = access.apply(cr1_);
    const uint32_t vos_field = CR1_VOS.get(next);
    if (vos_field != VOS_RANGE1 && vos_field != VOS_RANGE2) {
        ctx_.warnings.report("PWR_CR1.VOS set to a reserved range");
        next = CR1_VOS.with(next, CR1_VOS.get(cr1_));
    }
    if (CR1_VOS.get(next) != CR1_VOS.get(cr1_)) {
        sr2_ |= SR2_VOSF.mask();
        ctx_.scheduler.cancel(settle_event_);
        settle_event_ = ctx_.scheduler.at(ctx_.now() + VOS_SETTLE, [this](Picoseconds) {
            settle_event_ = 0;
            sr2_ &= ~SR2_VOSF.mask();
        });
    }
    cr1_ = next;
    ctx_.clock_settings_changed();
}

} // namespace emu
