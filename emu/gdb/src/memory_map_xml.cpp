#include "emu/gdb/memory_map_xml.h"

#include <fmt/core.h>

namespace emu::gdb {
namespace {

const char* type_name(MemoryRegion::Type type) {
    switch (type) {
    case MemoryRegion::Type::Rom:
        return "rom";
    case MemoryRegion::Type::Flash:
        return "flash";
    case MemoryRegion::Type::Ram:
        break;
    }
    return "ram";
}

} // namespace

std::string memory_map_xml(const std::vector<MemoryRegion>& regions) {
    std::string xml = "<?xml version=\"1.0\"?>\n"
                      "<!DOCTYPE memory-map PUBLIC \"+//IDN gnu.org//DTD GDB Memory Map V1.0//EN\" "
                      "\"http://sourceware.org/gdb/gdb-memory-map.dtd\">\n"
                      "<memory-map>\n";
    for (const MemoryRegion& region : regions) {
        xml += fmt::format(R"(  <memory type="{}" start="{:#x}" length="{:#x}")",
                           type_name(region.type), region.start, region.length);
        xml += region.type == MemoryRegion::Type::Flash
                   ? fmt::format(">\n    <property name=\"blocksize\">{:#x}</property>\n"
                                 "  </memory>\n",
                                 region.block)
                   : "/>\n";
    }
    return xml + "</memory-map>\n";
}

} // namespace emu::gdb
