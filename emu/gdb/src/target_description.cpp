#include "emu/gdb/target_description.h"

#include <string>

namespace emu::gdb {
namespace {

constexpr size_t WORD = 4;
constexpr size_t DOUBLE = 8;
constexpr int D_COUNT = 16;

std::string reg_line(std::string_view name, int bits, std::string_view type) {
    return "    <reg name=\"" + std::string(name) + "\" bitsize=\"" + std::to_string(bits) +
           "\" type=\"" + std::string(type) + "\"/>\n";
}

std::string build_xml() {
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE target SYSTEM \"gdb-target.dtd\">\n"
                      "<target version=\"1.0\">\n"
                      "  <architecture>arm</architecture>\n"
                      "  <feature name=\"org.gnu.gdb.arm.m-profile\">\n";
    for (int i = 0; i < reg::SP; ++i) {
        xml += reg_line("r" + std::to_string(i), 32, "uint32");
    }
    xml += reg_line("sp", 32, "data_ptr");
    xml += reg_line("lr", 32, "uint32");
    xml += reg_line("pc", 32, "code_ptr");
    xml += reg_line("xpsr", 32, "uint32");
    xml += "  </feature>\n"
           "  <feature name=\"org.gnu.gdb.arm.m-system\">\n";
    for (const char* name : {"msp", "psp"}) {
        xml += reg_line(name, 32, "data_ptr");
    }
    for (const char* name : {"primask", "basepri", "faultmask", "control"}) {
        xml += reg_line(name, 32, "uint32");
    }
    xml += "  </feature>\n"
           "  <feature name=\"org.gnu.gdb.arm.vfp\">\n";
    for (int i = 0; i < D_COUNT; ++i) {
        xml += reg_line("d" + std::to_string(i), 64, "ieee_double");
    }
    xml += reg_line("fpscr", 32, "int");
    xml += "  </feature>\n"
           "</target>\n";
    return xml;
}

} // namespace

size_t register_size(int number) {
    if (number < 0 || number >= reg::COUNT) {
        return 0;
    }
    return number >= reg::D0 && number < reg::FPSCR ? DOUBLE : WORD;
}

std::string_view target_xml() {
    static const std::string xml = build_xml();
    return xml;
}

} // namespace emu::gdb
