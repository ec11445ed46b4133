#include "emu/halt.h"

#include <cxxabi.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace emu {

std::string Halt::name() const {
    if (!reason.empty()) {
        return reason + " at " + location;
    }
    return function.empty() ? location : function;
}

std::string demangle(const std::string& symbol) {
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> plain(
        abi::__cxa_demangle(symbol.c_str(), nullptr, nullptr, &status), &std::free);
    return status == 0 && plain ? std::string(plain.get()) : symbol;
}

Halt make_halt(const elf::Image& image, uint32_t pc, trace::Nanoseconds time, std::string reason) {
    const auto f = image.function_at(pc);
    if (!f) {
        return Halt{"", image.describe(pc), pc, time, std::move(reason)};
    }
    std::array<char, 16> offset{};
    std::snprintf(offset.data(), offset.size(), "+0x%x", pc - f->address());
    const std::string function = demangle(f->name);
    return Halt{function, function + offset.data(), pc, time, std::move(reason)};
}

} // namespace emu
