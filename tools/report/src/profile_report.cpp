#include "tools/profile_report.h"

#include "emu/halt.h"
#include "tools/json_string.h"

#include <chip_peripherals.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <map>
#include <vector>

namespace tools {
namespace {

constexpr int FIRST_IRQ_NUMBER = 16; // exception number of IRQ 0

// The name of the function that starts at `start`.
std::string frame_name(const elf::Image& image, uint32_t start) {
    if (start == emu::CallStacks::NO_FUNCTION) {
        return "[code outside the image's functions]";
    }
    const std::optional<elf::Symbol> function = image.function_at(start);
    return function ? emu::demangle(function->name) : "[code outside the image's functions]";
}

// An exception by its name in the vector table, an interrupt by its peripheral's.
std::string exception_name(int number) {
    static constexpr std::array<const char*, 16> SYSTEM{
        "", "Reset", "NMI", "HardFault", "MemManage", "BusFault", "UsageFault", "",
        "", "",      "",    "SVCall",    "DebugMon",  "",         "PendSV",     "SysTick"};
    if (number < FIRST_IRQ_NUMBER) {
        return SYSTEM.at(static_cast<std::size_t>(number));
    }
    const int irq = number - FIRST_IRQ_NUMBER;
    for (const chip::Peripheral& peripheral : chip::PERIPHERALS) {
        if (peripheral.irq == irq || peripheral.irq_2 == irq) {
            return fmt::format("{} (IRQ {})", peripheral.name, irq);
        }
    }
    return fmt::format("IRQ {}", irq);
}

} // namespace

std::string profile_line(const ProfileFigures& figures) {
    const uint64_t busy = figures.cycles - std::min(figures.waited, figures.cycles);
    const double share =
        figures.cycles == 0 ? 0.0 : static_cast<double>(busy) / static_cast<double>(figures.cycles);
    std::string line = fmt::format(
        "profile: outside its waits the firmware keeps the core busy {:.2f} % of the time "
        "({:.2f} of its {:.0f} MHz: headroom {:.2f} %)",
        100.0 * share, share * figures.core_hz / 1e6, figures.core_hz / 1e6, 100.0 * (1.0 - share));
    if (figures.longest_waiter == 0) {
        return line + "; no exception was taken";
    }
    return line + fmt::format("; the longest an exception waited: {:.3f} us ({})",
                              static_cast<double>(figures.longest_wait_ns) / 1e3,
                              exception_name(figures.longest_waiter));
}

void write_collapsed(std::ostream& out, const emu::CallStacks& stacks, const elf::Image& image) {
    std::map<uint32_t, std::string> names;
    const auto name = [&](uint32_t start) -> const std::string& {
        auto [it, added] = names.try_emplace(start);
        if (added) {
            it->second = frame_name(image, start);
        }
        return it->second;
    };
    for (const emu::CallStacks::Sample& sample : stacks.samples()) {
        for (std::size_t n = 0; n < sample.frames.size(); ++n) {
            out << (n == 0 ? "" : ";") << name(sample.frames[n]);
        }
        out << ' ' << sample.cycles << '\n';
    }
}

void write_speedscope(std::ostream& out, const emu::CallStacks& stacks, const elf::Image& image,
                      const std::string& name) {
    std::map<uint32_t, std::size_t> index;
    std::vector<uint32_t> frames;
    const std::vector<emu::CallStacks::Sample> samples = stacks.samples();
    for (const auto& sample : samples) {
        for (const uint32_t start : sample.frames) {
            if (index.try_emplace(start, frames.size()).second) {
                frames.push_back(start);
            }
        }
    }
    out << R"({"$schema":"https://www.speedscope.app/file-format-schema.json","exporter":"board-emu",)"
        << R"("name":)" << json_string(name) << R"(,"activeProfileIndex":0,"shared":{"frames":[)";
    for (std::size_t n = 0; n < frames.size(); ++n) {
        out << (n == 0 ? "" : ",") << R"({"name":)" << json_string(frame_name(image, frames[n]))
            << '}';
    }
    uint64_t total = 0;
    for (const auto& sample : samples) {
        total += sample.cycles;
    }
    out << R"(]},"profiles":[{"type":"sampled","name":)" << json_string(name + " (cycles)")
        << R"(,"unit":"none","startValue":0,"endValue":)" << total << R"(,"samples":[)";
    for (std::size_t s = 0; s < samples.size(); ++s) {
        out << (s == 0 ? "[" : ",[");
        for (std::size_t n = 0; n < samples[s].frames.size(); ++n) {
            out << (n == 0 ? "" : ",") << index.at(samples[s].frames[n]);
        }
        out << ']';
    }
    out << R"(],"weights":[)";
    for (std::size_t s = 0; s < samples.size(); ++s) {
        out << (s == 0 ? "" : ",") << samples[s].cycles;
    }
    out << "]}]}\n";
}

void write_profile(std::ostream& out, const std::filesystem::path& file,
                   const emu::CallStacks& stacks, const elf::Image& image,
                   const std::string& name) {
    if (file.extension() == ".json") {
        write_speedscope(out, stacks, image, name);
    } else {
        write_collapsed(out, stacks, image);
    }
}

} // namespace tools
