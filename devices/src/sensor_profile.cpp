#include <devices/sensor_profile.h>

#include <devices/quoted.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <string_view>
#include <vector>

namespace devices {

namespace {

constexpr std::size_t MOST_LINE_LENGTH = 256;
constexpr std::size_t MOST_LINES = 100;

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// The numbers of a value separated by commas, each finite.
std::vector<double> numbers(std::string_view value, uint64_t line) {
    std::vector<double> out;
    while (true) {
        const auto comma = value.find(',');
        const std::string_view part = trimmed(value.substr(0, comma));
        double number = 0.0;
        const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), number);
        if (error != std::errc{} || end != part.data() + part.size() || !std::isfinite(number)) {
            throw ProfileError(line, "line " + std::to_string(line) + ": " + quoted(part) +
                                         " is not a number");
        }
        out.push_back(number);
        if (comma == std::string_view::npos) {
            return out;
        }
        value.remove_prefix(comma + 1);
    }
}

std::array<double, 3> three(const std::vector<double>& values, double most, uint64_t line,
                            std::string_view key) {
    if (values.size() != 3) {
        throw ProfileError(line, "line " + std::to_string(line) + ": " + std::string(key) +
                                     " takes three values (x, y, z)");
    }
    for (const double v : values) {
        if (std::fabs(v) > most) {
            throw ProfileError(line, "line " + std::to_string(line) + ": " + std::string(key) +
                                         " beyond +-" + std::to_string(most));
        }
    }
    return {values[0], values[1], values[2]};
}

double one(const std::vector<double>& values, double lowest, double most, uint64_t line,
           std::string_view key) {
    if (values.size() != 1 || values[0] < lowest || values[0] > most) {
        throw ProfileError(line, "line " + std::to_string(line) + ": " + std::string(key) +
                                     " takes one value from " + std::to_string(lowest) + " to " +
                                     std::to_string(most));
    }
    return values[0];
}

void set(SensorProfile& p, std::string_view key, std::string_view value, uint64_t line) {
    const std::vector<double> v = numbers(value, line);
    if (key == "offset_dps") {
        p.offset_dps = three(v, SensorProfile::MOST_OFFSET_DPS, line, key);
    } else if (key == "noise_density") {
        p.noise_density = one(v, 0.0, SensorProfile::MOST_NOISE_DENSITY, line, key);
    } else if (key == "scale_error") {
        p.scale_error = three(v, SensorProfile::MOST_ERROR, line, key);
    } else if (key == "cross_axis") {
        p.cross_axis = one(v, -SensorProfile::MOST_ERROR, SensorProfile::MOST_ERROR, line, key);
    } else if (key == "filter") {
        const double on = one(v, 0.0, 1.0, line, key);
        if (on != 0.0 && on != 1.0) {
            throw ProfileError(line, "line " + std::to_string(line) + ": filter is 0 or 1");
        }
        p.filter = on == 1.0;
    } else if (key == "clock_error") {
        p.clock_error =
            one(v, -SensorProfile::MOST_CLOCK_ERROR, SensorProfile::MOST_CLOCK_ERROR, line, key);
    } else if (key == "seed") {
        constexpr double MOST_SEED = 4294967295.0;
        const double seed = one(v, 0.0, MOST_SEED, line, key);
        if (seed != std::floor(seed)) {
            throw ProfileError(line, "line " + std::to_string(line) + ": seed is a whole number");
        }
        p.seed = static_cast<uint64_t>(seed);
    } else {
        throw ProfileError(line, "line " + std::to_string(line) + ": unknown key " + quoted(key));
    }
}

} // namespace

SensorProfile SensorProfile::parse(std::istream& in) {
    SensorProfile profile;
    std::string text;
    uint64_t line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (line > MOST_LINES || text.size() > MOST_LINE_LENGTH) {
            throw ProfileError(line, "line " + std::to_string(line) + ": the profile is too long");
        }
        const std::string_view content = trimmed(std::string_view(text).substr(0, text.find('#')));
        if (content.empty()) {
            continue;
        }
        const auto equals = content.find('=');
        if (equals == std::string_view::npos) {
            throw ProfileError(line, "line " + std::to_string(line) + ": " + quoted(content) +
                                         " is not key = value");
        }
        set(profile, trimmed(content.substr(0, equals)), content.substr(equals + 1), line);
    }
    return profile;
}

SensorProfile SensorProfile::load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw ProfileError(0, file.string() + ": cannot be read");
    }
    try {
        return parse(in);
    } catch (const ProfileError& e) {
        throw ProfileError(e.line(), file.string() + ": " + e.what());
    }
}

Rates SensorProfile::measured(const Rates& r) const {
    const auto axis = [&](std::size_t i, double own, double a, double b) {
        return (1.0 + scale_error.at(i)) * own + cross_axis * (a + b) + offset_dps.at(i);
    };
    return {axis(0, r.x, r.y, r.z), axis(1, r.y, r.x, r.z), axis(2, r.z, r.x, r.y)};
}

} // namespace devices
