#include "emu/clock_view.h"

namespace emu {

namespace {

chip::PllView pll_view(const char* name, bool locked, uint32_t input_hz, const PllSettings& p) {
    chip::PllView view{name};
    view.locked = locked;
    view.input_hz = input_hz;
    view.n = p.n;
    view.outputs = {{{'P', p.p, p.p_enabled}, {'Q', p.q, p.q_enabled}, {'R', p.r, p.r_enabled}}};
    return view;
}

} // namespace

chip::ClockView clock_view(const Rcc& rcc, const Pwr& pwr, const FlashInterface& flash) {
    const ClockTree tree = rcc.tree();
    chip::ClockView clocks;
    clocks.range = pwr.vos();
    clocks.sysclk_hz = tree.sysclk_hz();
    clocks.hclk_hz = tree.hclk_hz();
    clocks.flash_latency = flash.latency();
    // PLLSAI1 has no input stage of its own: it runs from the main PLL's source and M.
    clocks.pll = pll_view("main PLL", tree.pll_ready(), tree.pll_input_hz(), tree.pll());
    clocks.pllsai1 = pll_view("PLLSAI1", tree.pllsai1_ready(), tree.pll_input_hz(), tree.pllsai1());
    return clocks;
}

} // namespace emu
