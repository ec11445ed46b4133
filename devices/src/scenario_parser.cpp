// Reading a motion scenario from its CSV form. The whole input is checked before a scenario is
// made, so a malformed file is never half-used.
#include <devices/motion_scenario.h>

#include <array>
#include <charconv>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace devices {
namespace {

constexpr std::array<std::string_view, 4> field_names{"t_s", "gx_dps", "gy_dps", "gz_dps"};
constexpr std::string_view header_text = "t_s,gx_dps,gy_dps,gz_dps";
// Beyond this a time no longer fits the nanosecond clock comfortably (about 31 years).
constexpr double max_time_s = 1e9;
constexpr double ns_per_s = 1e9;

[[noreturn]] void fail(int line, const std::string& what) {
    throw ScenarioError(line, "line " + std::to_string(line) + ": " + what);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view blanks = " \t\r";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> split_fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t pos = 0;;) {
        const auto comma = line.find(',', pos);
        fields.push_back(trim(line.substr(pos, comma - pos)));
        if (comma == std::string_view::npos) {
            return fields;
        }
        pos = comma + 1;
    }
}

// Reads up to the next line that carries content; false at the end of the input.
bool next_content_line(std::istream& in, int& line_no, std::string& line) {
    while (std::getline(in, line)) {
        ++line_no;
        const auto content = trim(line);
        if (!content.empty() && content.front() != '#') {
            return true;
        }
    }
    return false;
}

void check_header(std::string_view line, int line_no) {
    const auto fields = split_fields(line);
    if (!std::equal(fields.begin(), fields.end(), field_names.begin(), field_names.end())) {
        fail(line_no, "bad header '" + std::string(trim(line)) + "', expected '" +
                          std::string(header_text) + "'");
    }
}

double parse_number(std::string_view field, std::string_view name, int line_no) {
    double value = 0.0;
    const auto* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec == std::errc::result_out_of_range ||
        (ec == std::errc{} && ptr == end && !std::isfinite(value))) {
        fail(line_no, std::string(name) + " is not finite: '" + std::string(field) + "'");
    }
    if (ec != std::errc{} || ptr != end) {
        fail(line_no, std::string(name) + " is not a number: '" + std::string(field) + "'");
    }
    return value;
}

Nanoseconds parse_time(std::string_view field, int line_no) {
    const double seconds = parse_number(field, field_names[0], line_no);
    if (seconds < 0.0) {
        fail(line_no, "negative time " + std::string(field));
    }
    if (seconds > max_time_s) {
        fail(line_no, "time " + std::string(field) + " s is out of range");
    }
    return std::llround(seconds * ns_per_s);
}

MotionScenario::Row parse_row(std::string_view line, int line_no) {
    const auto fields = split_fields(line);
    if (fields.size() != field_names.size()) {
        fail(line_no, "wrong field count: " + std::to_string(fields.size()) + " fields, expected " +
                          std::to_string(field_names.size()));
    }
    return {parse_time(fields[0], line_no),
            {parse_number(fields[1], field_names[1], line_no),
             parse_number(fields[2], field_names[2], line_no),
             parse_number(fields[3], field_names[3], line_no)}};
}

} // namespace

MotionScenario MotionScenario::parse(std::istream& in) {
    int line_no = 0;
    std::string line;
    if (!next_content_line(in, line_no, line)) {
        fail(line_no + 1, "empty file, expected the header '" + std::string(header_text) + "'");
    }
    check_header(line, line_no);
    std::vector<Row> rows;
    while (next_content_line(in, line_no, line)) {
        auto row = parse_row(line, line_no);
        if (!rows.empty() && row.time <= rows.back().time) {
            fail(line_no, "time not increasing: " + std::string(split_fields(line)[0]) +
                              " s is not after the row before");
        }
        rows.push_back(row);
    }
    if (rows.empty()) {
        fail(line_no + 1, "no data rows after the header");
    }
    return MotionScenario(std::move(rows));
}

MotionScenario MotionScenario::load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) {
        throw ScenarioError(0, file.string() + ": cannot open");
    }
    try {
        return parse(in);
    } catch (const ScenarioError& error) {
        throw ScenarioError(error.line(), file.string() + ": " + error.what());
    }
}

} // namespace devices
