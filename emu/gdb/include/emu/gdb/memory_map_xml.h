// A target's memory map as gdb reads it (qXfer:memory-map:read): each region's type, start and
// length, and a flash region's erase block, so that `info mem` lists them and `load` erases and
// writes flash through the vFlash packets.
#pragma once

#include "emu/gdb/debug_target.h"

#include <string>
#include <vector>

namespace emu::gdb {

std::string memory_map_xml(const std::vector<MemoryRegion>& regions);

} // namespace emu::gdb
