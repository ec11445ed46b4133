// How the image readers' messages show an address: 0x and eight hex digits.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace elf {

inline std::string hex(uint64_t value) {
    std::array<char, 24> text{};
    std::snprintf(text.data(), text.size(), "0x%08llx", static_cast<unsigned long long>(value));
    return text.data();
}

} // namespace elf
