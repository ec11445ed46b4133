#include "emu/bus.h"

#include "clock_gates.h"

#include <cstdio>
#include <string>

namespace emu {

namespace {

// The bus that an address without a model lies on, for the warning.
const char* region_name(uint32_t address) {
    struct Region {
        uint32_t base;
        uint32_t end;
        const char* name;
    };
    static constexpr Region REGIONS[] = {
        {0x40000000U, 0x40010000U, "APB1"}, {0x40010000U, 0x40020000U, "APB2"},
        {0x40020000U, 0x48000000U, "AHB1"}, {0x48000000U, 0x50000000U, "AHB2 (GPIO)"},
        {0x50000000U, 0x60000000U, "AHB2"}, {0xE000E000U, 0xE000F000U, "SCS"},
        {0xE0000000U, 0xE0100000U, "PPB"},
    };
    for (const Region& r : REGIONS) {
        if (address >= r.base && address < r.end) {
            return r.name;
        }
    }
    return "bus";
}

constexpr uint32_t lanes_of(uint32_t address, unsigned size) {
    const uint32_t width = size >= 4 ? 0xFFFFFFFFU : ((1U << (8U * size)) - 1U);
    return width << (8U * (address & 3U));
}

} // namespace

void Bus::attach(uint32_t base, uint32_t size, Peripheral& peripheral, uint32_t first) {
    mappings_.push_back({base, size, &peripheral, first});
}

Bus::Mapping* Bus::find(uint32_t address) {
    for (Mapping& m : mappings_) {
        if (address - m.base < m.size) {
            return &m;
        }
    }
    return nullptr;
}

const Bus::Mapping* Bus::find(uint32_t address) const {
    for (const Mapping& m : mappings_) {
        if (address - m.base < m.size) {
            return &m;
        }
    }
    return nullptr;
}

std::optional<uint32_t> Bus::peek(uint32_t address) const {
    const Mapping* m = find(address);
    if (m == nullptr) {
        return std::nullopt;
    }
    if (!m->peripheral->clocked()) {
        return 0;
    }
    return m->peripheral->peek((address - m->base + m->first) & ~3U);
}

void Bus::unmodelled(uint32_t address, const char* what) {
    char text[96];
    std::snprintf(text, sizeof text, "%s at 0x%08x is not modelled", what, address);
    warnings_.report(text);
}

// A write that the block rejected: to a register it does not know, or to one whose writes it
// does not model.
void Bus::unmodelled_write(const Mapping& m, uint32_t offset) {
    const std::string block(m.peripheral->name());
    const std::string_view reg = m.peripheral->register_name(offset);
    const uint32_t address = m.base + offset - m.first;
    if (reg.empty()) {
        unmodelled(address, (block + " register").c_str());
    } else {
        unmodelled(address, (block + " " + std::string(reg) + " write").c_str());
    }
}

uint32_t Bus::read(uint32_t address, unsigned size) {
    register_read_ = true;
    Mapping* m = find(address);
    if (m == nullptr) {
        side_effect_ = true;
        unmodelled(address, (std::string(region_name(address)) + " peripheral").c_str());
        return 0;
    }
    const uint32_t offset = (address - m->base + m->first) & ~3U;
    if (!m->peripheral->read_is_pure(offset)) {
        side_effect_ = true;
    }
    if (!m->peripheral->clocked()) {
        warnings_.report(chip::unclocked(m->peripheral->name()));
        return 0;
    }
    const auto value = m->peripheral->read(offset);
    if (!value) {
        unmodelled(m->base + offset - m->first,
                   (std::string(m->peripheral->name()) + " register").c_str());
        return 0;
    }
    const uint32_t shifted = *value >> (8U * (address & 3U));
    return size >= 4 ? shifted : shifted & ((1U << (8U * size)) - 1U);
}

void Bus::write(uint32_t address, unsigned size, uint32_t value) {
    side_effect_ = true;
    Mapping* m = find(address);
    if (m == nullptr) {
        unmodelled(address, (std::string(region_name(address)) + " peripheral").c_str());
        return;
    }
    const uint32_t offset = (address - m->base + m->first) & ~3U;
    if (!m->peripheral->clocked()) {
        warnings_.report(chip::unclocked(m->peripheral->name()));
        return;
    }
    const uint32_t lanes = lanes_of(address, size);
    const uint32_t placed = value << (8U * (address & 3U));
    if (!m->peripheral->write(offset, placed, lanes)) {
        unmodelled_write(*m, offset);
    }
}

} // namespace emu
