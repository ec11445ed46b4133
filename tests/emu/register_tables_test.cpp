// Every model's register table: well formed (word-aligned entries that do not overlap, one
// name each), and the reset values the reference manual gives for the registers the firmware
// depends on.
#include "chip_fixture.h"
#include "emu/flash.h"
#include "emu/gpio.h"
#include "emu/i2c.h"
#include "emu/pwr.h"
#include "emu/scs.h"
#include "emu/usart.h"
#include "emu/usb.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

struct Models : ChipFixture {
    emu::Pwr pwr{ctx, rcc};
    emu::FlashInterface flash{ctx};
    emu::GpioPort gpioa{ctx, rcc, 'A', emu::enable::GPIOA, emu::GPIOA_RESET};
    emu::GpioPort gpioh{ctx, rcc, 'H', emu::enable::GPIOH, emu::GPIOH_RESET};
    emu::I2cMaster i2c{ctx, rcc, faults};
    emu::Usart usart{ctx, rcc};
    emu::UsbDevice usb{ctx, rcc};
    emu::Scs scs{ctx};
};

// Where one entry lies.
struct Span {
    uint32_t offset;
    uint32_t count;
    std::string name;
};

template <class Table> std::vector<Span> spans(const Table& table) {
    std::vector<Span> out;
    for (const auto& r : table) {
        out.push_back({r.offset, r.count, std::string(r.name)});
    }
    return out;
}

struct TableCase {
    std::string name;
    std::vector<Span> (*table)(Models&);
};

class RegisterTable : public testing::TestWithParam<TableCase> {
  protected:
    Models models;
};

// An entry that overlaps another hides it: the bus serves whichever comes first.
TEST_P(RegisterTable, EntriesAreWordAlignedApartAndNamedOnce) {
    std::vector<Span> entries = GetParam().table(models);
    ASSERT_FALSE(entries.empty());
    std::set<std::string> names;
    for (const Span& e : entries) {
        EXPECT_EQ(e.offset % 4U, 0U) << e.name;
        EXPECT_GE(e.count, 1U) << e.name;
        EXPECT_FALSE(e.name.empty()) << "at " << e.offset;
        EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
    }
    std::sort(entries.begin(), entries.end(),
              [](const Span& a, const Span& b) { return a.offset < b.offset; });
    for (size_t i = 1; i < entries.size(); ++i) {
        const Span& before = entries.at(i - 1);
        EXPECT_LE(before.offset + before.count * 4U, entries.at(i).offset)
            << before.name << " overlaps " << entries.at(i).name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, RegisterTable,
    testing::Values(
        TableCase{"rcc", [](Models&) { return spans(emu::Rcc::registers()); }},
        TableCase{"pwr", [](Models&) { return spans(emu::Pwr::registers()); }},
        TableCase{"flash", [](Models&) { return spans(emu::FlashInterface::registers()); }},
        TableCase{"gpioa", [](Models& m) { return spans(m.gpioa.registers()); }},
        TableCase{"i2c1", [](Models&) { return spans(emu::I2cMaster::registers()); }},
        TableCase{"usart2", [](Models&) { return spans(emu::Usart::registers()); }},
        TableCase{"usb", [](Models&) { return spans(emu::UsbDevice::registers()); }},
        TableCase{"systick", [](Models&) { return spans(emu::SysTick::registers()); }},
        TableCase{"nvic", [](Models&) { return spans(emu::NvicRegisters::registers()); }},
        TableCase{"scb", [](Models&) { return spans(emu::Scb::registers()); }}),
    support::RowName());

struct ResetCase {
    std::string name;
    emu::Peripheral& (*block)(Models&);
    uint32_t offset;
    uint32_t value;
};

class ResetValue : public testing::TestWithParam<ResetCase> {
  protected:
    Models models;
};

TEST_P(ResetValue, AsTheReferenceManualGivesIt) {
    EXPECT_EQ(GetParam().block(models).read(GetParam().offset), GetParam().value);
}

emu::Peripheral& rcc(Models& m) {
    return m.rcc;
}
emu::Peripheral& pwr(Models& m) {
    return m.pwr;
}
emu::Peripheral& flash(Models& m) {
    return m.flash;
}
emu::Peripheral& gpioh(Models& m) {
    return m.gpioh;
}
emu::Peripheral& usart(Models& m) {
    return m.usart;
}
emu::Peripheral& usb(Models& m) {
    return m.usb;
}
emu::Peripheral& scb(Models& m) {
    return m.scs.scb();
}

INSTANTIATE_TEST_SUITE_P(Registers, ResetValue,
                         testing::Values(ResetCase{"rcc_cr_msi_4mhz_on", rcc, 0x00, 0x00000063U},
                                         ResetCase{"rcc_cfgr", rcc, 0x08, 0},
                                         ResetCase{"rcc_pllcfgr", rcc, 0x0C, 0x00001000U},
                                         ResetCase{"rcc_pllsai1cfgr", rcc, 0x10, 0x00001000U},
                                         ResetCase{"rcc_ahb1enr_flash", rcc, 0x48, 0x00000100U},
                                         ResetCase{"rcc_csr", rcc, 0x94, 0x0C000600U},
                                         ResetCase{"pwr_cr1_range1", pwr, 0x00, 0x00000200U},
                                         ResetCase{"pwr_cr3_eiwul", pwr, 0x08, 0x00008000U},
                                         ResetCase{"flash_acr_caches", flash, 0x00, 0x00000600U},
                                         ResetCase{"flash_cr_locked", flash, 0x14, 0xC0000000U},
                                         ResetCase{"gpioh_moder", gpioh, 0x00, 0x0000000FU},
                                         ResetCase{"usart_isr_txe_tc", usart, 0x1C, 0x000000C0U},
                                         ResetCase{"usb_cntr_fres_pdwn", usb, 0x40, 0x0003U},
                                         ResetCase{"scb_cpuid", scb, 0xD00, 0x410FC241U},
                                         ResetCase{"scb_ccr_stkalign", scb, 0xD14, 0x00000200U},
                                         ResetCase{"scb_aircr", scb, 0xD0C, 0xFA050000U},
                                         ResetCase{"fpccr_aspen_lspen", scb, 0xF34, 0xC0000000U}),
                         support::RowName());

} // namespace
