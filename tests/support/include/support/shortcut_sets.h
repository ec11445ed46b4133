// The emulator's speed shortcuts as the tests switch them: every one on, and each alone off,
// each run compared with one that has none of them.
#pragma once

#include "emu/shortcuts.h"

#include <array>

namespace support {

struct ShortcutSet {
    const char* name;
    emu::Shortcuts shortcuts;
};

inline constexpr std::array<ShortcutSet, 4> SHORTCUT_SETS{{
    {"All", {}},
    {"NoIdleSkipping", {.idle_skipping = false}},
    {"NoTickFolding", {.tick_folding = false}},
    {"NoInterpreter", {.interpreter = false}},
}};

} // namespace support
