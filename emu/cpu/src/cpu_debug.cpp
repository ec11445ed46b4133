// The core's side of a debugger: breakpoints as instructions the core's own code hook looks at
// (a second code hook would make the engine call every instruction's hooks the slow way, with
// or without a stop near), watchpoints as memory hooks on their range alone (added only while
// set, so a run without them costs nothing more), and writes to flash.
#include "emu/cpu.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

namespace emu {
namespace {

// A hook covers from this far before a watched range, so that a wider access that begins below
// it and reaches into it is seen; the overlap is checked in the hook.
constexpr uint32_t WIDEST_ACCESS = 8;

void check(uc_err err, const char* what) {
    if (err != UC_ERR_OK) {
        throw std::runtime_error(std::string("unicorn: ") + what + ": " + uc_strerror(err));
    }
}

bool overlaps(uint64_t address, int size, uint32_t begin, uint32_t length) {
    return address < uint64_t{begin} + length && address + static_cast<uint64_t>(size) > begin;
}

} // namespace

void Cpu::stop_for_debugger() {
    hook_.stopped.by_hook = true;
    hook_.stopped.reason = Stop::Requested;
    uc_emu_stop(uc_);
}

bool Cpu::on_watched(uc_engine* /*uc*/, uc_mem_type /*type*/, uint64_t address, int size,
                     int64_t /*value*/, void* user) {
    auto* w = static_cast<Watch*>(user);
    if (overlaps(address, size, w->address, w->length) && !w->cpu->debug_.watch_hit) {
        w->cpu->debug_.watch_hit = WatchHit{w->kind, w->address};
        w->cpu->hook_.checks.stop = true; // after this instruction, before the next
    }
    return true;
}

void Cpu::add_breakpoint(uint32_t address) {
    auto& addresses = debug_.break_addresses;
    addresses.insert(std::upper_bound(addresses.begin(), addresses.end(), address), address);
    hook_.classes.mark(address, true);
}

bool Cpu::remove_breakpoint(uint32_t address) {
    auto& addresses = debug_.break_addresses;
    const auto found = std::lower_bound(addresses.begin(), addresses.end(), address);
    if (found == addresses.end() || *found != address) {
        return false;
    }
    addresses.erase(found);
    hook_.classes.mark(address, breaks_at(address));
    return true;
}

void Cpu::add_watchpoint(WatchKind kind, uint32_t address, uint32_t length) {
    auto w = std::make_unique<Watch>(Watch{this, kind, address, length, {}});
    const uint64_t first = address - std::min(address, WIDEST_ACCESS - 1);
    const uint64_t last = uint64_t{address} + std::max(length, 1U) - 1;
    const auto add = [&](int type) {
        uc_hook h = 0;
        check(uc_hook_add(uc_, &h, type, reinterpret_cast<void*>(on_watched), w.get(), first, last),
              "watchpoint hook");
        w->hooks.push_back(h);
    };
    if (kind != WatchKind::Read) {
        add(UC_HOOK_MEM_WRITE);
    }
    if (kind != WatchKind::Write) {
        add(UC_HOOK_MEM_READ);
    }
    debug_.watches.push_back(std::move(w));
}

bool Cpu::remove_watchpoint(WatchKind kind, uint32_t address, uint32_t length) {
    auto found = std::find_if(debug_.watches.begin(), debug_.watches.end(), [&](const auto& w) {
        return w->kind == kind && w->address == address && w->length == length;
    });
    if (found == debug_.watches.end()) {
        return false;
    }
    for (const uc_hook h : (*found)->hooks) {
        uc_hook_del(uc_, h);
    }
    debug_.watches.erase(found);
    return true;
}

bool Cpu::watches_reads() const {
    return std::any_of(debug_.watches.begin(), debug_.watches.end(),
                       [](const auto& w) { return w->kind != WatchKind::Write; });
}

void Cpu::clear_hits() {
    debug_.break_hit.reset();
    debug_.watch_hit.reset();
}

bool Cpu::debug_write(uint32_t address, std::span<const uint8_t> bytes) {
    auto* p = const_cast<uint8_t*>(host_address(address, bytes.size()));
    if (p == nullptr) {
        return false;
    }
    if (!bytes.empty()) {
        std::memcpy(p, bytes.data(), bytes.size());
    }
    forget_code(address, bytes.size());
    const uint64_t end = uint64_t{address} + bytes.size();
    uc_ctl_remove_cache(uc_, uint64_t{address}, end);
    if (address >= FLASH_BASE && address < FLASH_BASE + FLASH_SIZE) { // also seen at 0
        uc_ctl_remove_cache(uc_, uint64_t{address - FLASH_BASE}, end - FLASH_BASE);
    } else if (address < FLASH_SIZE) {
        uc_ctl_remove_cache(uc_, uint64_t{address} + FLASH_BASE, end + FLASH_BASE);
    }
    return true;
}

} // namespace emu
