#include <devices/fault_schedule.h>
#include <devices/quoted.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace devices {
namespace {

struct Known {
    Fault::Kind kind;
    const char* name;
    const char* words;
    uint32_t least; // the value's range; 0..0 for a fault that takes none
    uint32_t most;
};
constexpr std::array<Known, 5> KNOWN{{
    {Fault::Kind::SensorLost, "sensor_lost", "sensor lost", 0, 0},
    {Fault::Kind::SensorBack, "sensor_back", "sensor back", 0, 0},
    {Fault::Kind::NackBurst, "nack_burst", "NACK burst", 1, 1'000'000},
    {Fault::Kind::CorruptByte, "corrupt_byte", "corrupted byte", 1, 255},
    {Fault::Kind::SensorReset, "sensor_reset", "sensor reset", 0, 0},
}};
constexpr Nanoseconds NS_PER_S = 1'000'000'000;
constexpr double LONGEST_S = 1e6; // as a run may last

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

[[noreturn]] void refuse(uint64_t line, std::string_view text, const std::string& why) {
    throw FaultError("line " + std::to_string(line) + ": " + why + " (" + quoted(text) + ")");
}

uint32_t value_of(std::string_view text, const Known& known, uint64_t line, std::string_view row) {
    if (known.most == 0) {
        if (!text.empty()) {
            refuse(line, row, std::string(known.name) + " takes no value");
        }
        return 0;
    }
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const std::string_view digits = hex ? text.substr(2) : text;
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? 16 : 10);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
        value < known.least || value > known.most) {
        refuse(line, row,
               std::string(known.name) + " takes a whole number from " +
                   std::to_string(known.least) + " to " + std::to_string(known.most));
    }
    return value;
}

Nanoseconds time_of(std::string_view text, uint64_t line, std::string_view row) {
    double seconds = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(seconds) || seconds < 0.0 || seconds > LONGEST_S) {
        refuse(line, row, "the time is not a number of seconds from 0 to 1e6");
    }
    return static_cast<Nanoseconds>(std::llround(seconds * static_cast<double>(NS_PER_S)));
}

Fault parse_row(std::string_view text, uint64_t line) {
    const auto first = text.find(',');
    const auto second = first == std::string_view::npos ? first : text.find(',', first + 1);
    if (second == std::string_view::npos || text.find(',', second + 1) != std::string_view::npos) {
        refuse(line, text, "a row is t_s,fault,value");
    }
    const std::string_view name = trimmed(text.substr(first + 1, second - first - 1));
    const Known* known = nullptr;
    for (const Known& k : KNOWN) {
        known = name == k.name ? &k : known;
    }
    if (known == nullptr) {
        refuse(line, text,
               "no such fault (sensor_lost, sensor_back, nack_burst, corrupt_byte, sensor_reset)");
    }
    return {.time = time_of(trimmed(text.substr(0, first)), line, text),
            .kind = known->kind,
            .value = value_of(trimmed(text.substr(second + 1)), *known, line, text)};
}

} // namespace

const char* fault_name(Fault::Kind kind) {
    for (const Known& known : KNOWN) {
        if (known.kind == kind) {
            return known.name;
        }
    }
    return "?";
}

std::string fault_words(const Fault& fault) {
    switch (fault.kind) {
    case Fault::Kind::NackBurst:
        return "NACK burst of " + std::to_string(fault.value);
    case Fault::Kind::CorruptByte: {
        std::array<char, 8> bits{};
        std::snprintf(bits.data(), bits.size(), "0x%02X", fault.value);
        return std::string("corrupted byte (bits ") + bits.data() + ")";
    }
    default:
        for (const Known& known : KNOWN) {
            if (known.kind == fault.kind) {
                return known.words;
            }
        }
        return "?";
    }
}

namespace {

std::vector<Fault> parse(std::istream& in, bool with_header) {
    std::vector<Fault> faults;
    std::string row;
    uint64_t line = 0;
    bool header = !with_header;
    while (std::getline(in, row)) {
        ++line;
        const std::string_view text = trimmed(row);
        if (text.empty() || text.starts_with('#')) {
            continue;
        }
        if (!header) {
            if (text != "t_s,fault,value") {
                refuse(line, text, "the header is t_s,fault,value");
            }
            header = true;
            continue;
        }
        faults.push_back(parse_row(text, line));
        if (faults.size() > 1 && faults.back().time < faults[faults.size() - 2].time) {
            refuse(line, text, "the rows are in time order");
        }
    }
    if (!header) {
        throw FaultError("line 1: the header is t_s,fault,value (the file is empty)");
    }
    return faults;
}

} // namespace

std::vector<Fault> parse_faults(std::istream& in) {
    return parse(in, true);
}

std::vector<Fault> parse_fault_rows(std::istream& in) {
    return parse(in, false);
}

std::vector<Fault> load_faults(const std::filesystem::path& path) {
    std::ifstream in(path);
    if (!in) {
        throw FaultError("cannot read it");
    }
    return parse_faults(in);
}

} // namespace devices
