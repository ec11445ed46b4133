#include "emu/usb.h"

namespace emu {

namespace {

// EPnR: only the plain fields are kept (the toggle bits need a host).
constexpr Field EPR_EA{0, 0xFU};
constexpr Field EPR_EP_KIND = bit(8);
constexpr Field EPR_EP_TYPE{9, 0x3U};
constexpr uint32_t EPR_KEPT = EPR_EA.mask() | EPR_EP_KIND.mask() | EPR_EP_TYPE.mask();

// CNTR: FRES, PDWN, LP_MODE, FSUSP, RESUME, L1RESUME and the interrupt masks (bit 6 is
// reserved).
constexpr Field CNTR_FRES = bit(0);
constexpr Field CNTR_PDWN = bit(1);
constexpr Field CNTR_LOW{0, 0x3FU};
constexpr Field CNTR_MASKS{7, 0x1FFU};
constexpr uint32_t CNTR_WRITABLE = CNTR_LOW.mask() | CNTR_MASKS.mask();

// ISTR: the flags L1REQ ... PMAOVR clear on writing 0 (CTR is read-only); each is masked by
// the CNTR bit of the same position.
constexpr Field ISTR_RESET = bit(10);
constexpr Field ISTR_CLEARABLE{7, 0xFFU};
constexpr Field ISTR_INTERRUPTS{7, 0x1FFU};

constexpr Field DADDR_ADD_EF{0, 0xFFU};
constexpr Field BTABLE_BTABLE{3, 0x1FFFU};
constexpr Field LPMCSR_LPMEN = bit(0);
constexpr Field LPMCSR_LPMACK = bit(1);
constexpr Field LPMCSR_REMWAKE = bit(3);
constexpr uint32_t LPMCSR_WRITABLE =
    LPMCSR_LPMEN.mask() | LPMCSR_LPMACK.mask() | LPMCSR_REMWAKE.mask();

// BCDR: battery charging detection and the D+ pull-up.
constexpr Field BCDR_DETECTION{0, 0xFU};
constexpr Field BCDR_DPPU = bit(15);
constexpr uint32_t BCDR_WRITABLE = BCDR_DETECTION.mask() | BCDR_DPPU.mask();

constexpr uint32_t PMA_OFFSET = 0x400U;
constexpr uint32_t CLK48_HZ = 48'000'000U;
constexpr int USB_IRQ = chip::USB_BLOCK.irq;

} // namespace

UsbDevice::UsbDevice(Context& context, const Rcc& rcc) : ctx_(context), rcc_(rcc) {
    reset_registers();
}

UsbDevice::Table UsbDevice::registers() {
    constexpr auto IRQ = &UsbDevice::update_irq;
    static constexpr Register<UsbDevice> TABLE[] = {
        {.offset = 0x00,
         .name = "EPR",
         .on_read = &UsbDevice::read_epr,
         .on_write = &UsbDevice::write_epr,
         .count = ENDPOINTS},
        {.offset = 0x40,
         .name = "CNTR",
         .reset = CNTR_FRES.mask() | CNTR_PDWN.mask(),
         .writable = CNTR_WRITABLE,
         .word = &UsbDevice::cntr_,
         .on_write = &UsbDevice::write_cntr},
        {.offset = 0x44,
         .name = "ISTR",
         .writable = ISTR_CLEARABLE.mask(),
         .word = &UsbDevice::istr_,
         .on_write = &UsbDevice::write_istr},
        {.offset = 0x48, .name = "FNR"}, // no frames, the bus is idle
        {.offset = 0x4C,
         .name = "DADDR",
         .writable = DADDR_ADD_EF.mask(),
         .word = &UsbDevice::daddr_,
         .after_write = IRQ},
        {.offset = 0x50,
         .name = "BTABLE",
         .writable = BTABLE_BTABLE.mask(),
         .word = &UsbDevice::btable_,
         .after_write = IRQ},
        {.offset = 0x54,
         .name = "LPMCSR",
         .writable = LPMCSR_WRITABLE,
         .word = &UsbDevice::lpmcsr_,
         .after_write = IRQ},
        {.offset = 0x58,
         .name = "BCDR",
         .writable = BCDR_WRITABLE,
         .word = &UsbDevice::bcdr_,
         .on_write = &UsbDevice::write_bcdr},
        {.offset = PMA_OFFSET,
         .name = "PMA",
         .on_read = &UsbDevice::read_pma,
         .on_write = &UsbDevice::write_pma,
         .count = PMA_WORDS},
    };
    return TABLE;
}

bool UsbDevice::pull_up() const {
    return BCDR_DPPU.is_set(bcdr_);
}

uint32_t UsbDevice::read_epr(uint32_t index) const {
    return epr_.at(index);
}

void UsbDevice::write_epr(const WriteAccess& access) {
    uint32_t& epr = epr_.at(access.index);
    epr = (epr & ~EPR_KEPT) | (access.bits() & EPR_KEPT);
}

uint32_t UsbDevice::read_pma(uint32_t index) const {
    return pma_.at(index);
}

void UsbDevice::write_pma(const WriteAccess& access) {
    uint32_t& word = pma_.at(access.index);
    word = access.merged(word);
}

void UsbDevice::write_cntr(const WriteAccess& access) {
    cntr_ = access.apply(cntr_);
    if (CNTR_FRES.is_set(cntr_)) {
        istr_ |= ISTR_RESET.mask(); // a forced reset is seen as a USB reset
    }
    update_irq();
}

void UsbDevice::write_istr(const WriteAccess& access) {
    istr_ &= access.bits() | ~access.writable;
    update_irq();
}

void UsbDevice::write_bcdr(const WriteAccess& access) {
    const uint32_t next = access.apply(bcdr_);
    if (BCDR_DPPU.is_set(next) && !BCDR_DPPU.is_set(bcdr_) && rcc_.clk48_hz() != CLK48_HZ) {
        ctx_.warnings.report("USB D+ pull-up switched on without a 48 MHz clock");
    }
    bcdr_ = next;
    update_irq();
}

void UsbDevice::update_irq() {
    ctx_.set_irq_level(USB_IRQ, (cntr_ & istr_ & ISTR_INTERRUPTS.mask()) != 0);
}

} // namespace emu
