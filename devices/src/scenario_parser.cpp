// Reading a motion scenario from its CSV form, a row at a time. A whole file is checked before a
// scenario is made, so a malformed file is never half-used; lines and a file are bounded, so an
// endless or binary input is refused as soon as it passes a limit.
#include <devices/motion_scenario.h>
#include <devices/quoted.h>
#include <devices/scenario_reader.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ios>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace devices {
namespace {

constexpr std::array<std::string_view, 4> FIELD_NAMES{"t_s", "gx_dps", "gy_dps", "gz_dps"};
constexpr std::string_view HEADER_TEXT = "t_s,gx_dps,gy_dps,gz_dps";
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";
// Beyond this a time no longer fits the nanosecond clock comfortably (about 31 years).
constexpr double MAX_TIME_S = 1e9;
constexpr double NS_PER_S = 1e9;

[[noreturn]] void fail(uint64_t line, const std::string& what) {
    throw ScenarioError(line, "line " + std::to_string(line) + ": " + what);
}

std::string_view trim(std::string_view text) {
    constexpr std::string_view BLANKS = " \t\r";
    const auto first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(BLANKS);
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

void check_header(std::string_view line, uint64_t line_no) {
    const auto fields = split_fields(line);
    if (!std::equal(fields.begin(), fields.end(), FIELD_NAMES.begin(), FIELD_NAMES.end())) {
        fail(line_no,
             "bad header " + quoted(trim(line)) + ", expected '" + std::string(HEADER_TEXT) + "'");
    }
}

double parse_number(std::string_view field, std::string_view name, uint64_t line_no) {
    double value = 0.0;
    const auto* end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec == std::errc::result_out_of_range) {
        fail(line_no, std::string(name) + " is out of range: " + quoted(field));
    }
    if (ec == std::errc{} && ptr == end && !std::isfinite(value)) {
        fail(line_no, std::string(name) + " is not finite: " + quoted(field));
    }
    if (ec != std::errc{} || ptr != end) {
        fail(line_no, std::string(name) + " is not a number: " + quoted(field));
    }
    return value;
}

Nanoseconds parse_time(std::string_view field, uint64_t line_no) {
    const double seconds = parse_number(field, FIELD_NAMES[0], line_no);
    if (seconds < 0.0) {
        fail(line_no, "negative time " + quoted(field));
    }
    if (seconds > MAX_TIME_S) {
        fail(line_no, "time " + quoted(field) + " s is out of range");
    }
    return std::llround(seconds * NS_PER_S);
}

MotionScenario::Row parse_row(std::string_view line, uint64_t line_no) {
    const auto fields = split_fields(line);
    if (fields.size() != FIELD_NAMES.size()) {
        fail(line_no, "wrong field count: " + std::to_string(fields.size()) + " fields, expected " +
                          std::to_string(FIELD_NAMES.size()));
    }
    return {parse_time(fields[0], line_no),
            {parse_number(fields[1], FIELD_NAMES[1], line_no),
             parse_number(fields[2], FIELD_NAMES[2], line_no),
             parse_number(fields[3], FIELD_NAMES[3], line_no)}};
}

} // namespace

ScenarioReader::ScenarioReader(std::streambuf& in, std::optional<uint64_t> max_bytes)
    : in_(in), max_bytes_(max_bytes) {}

std::optional<MotionScenario::Row> ScenarioReader::next() {
    if (!header_read_) {
        if (!next_content_line()) {
            fail(line_no_ + 1,
                 "empty file, expected the header '" + std::string(HEADER_TEXT) + "'");
        }
        check_header(line_, line_no_);
        header_read_ = true;
    }
    if (!next_content_line()) {
        return std::nullopt;
    }
    const auto row = parse_row(line_, line_no_);
    if (last_time_ && row.time <= *last_time_) {
        fail(line_no_, "time not increasing: " + quoted(split_fields(line_)[0]) +
                           " s is not after the row before");
    }
    last_time_ = row.time;
    return row;
}

bool ScenarioReader::next_content_line() {
    while (next_line()) {
        const auto content = trim(line_);
        if (!content.empty() && content.front() != '#') {
            return true;
        }
    }
    return false;
}

// Reads up to and with the next newline, never beyond it.
bool ScenarioReader::next_line() {
    line_.clear();
    bool any = false;
    for (int ch = in_.sbumpc(); ch != std::char_traits<char>::eof(); ch = in_.sbumpc()) {
        any = true;
        count_byte();
        if (ch == '\n') {
            break;
        }
        if (line_.size() == MotionScenario::MAX_LINE_LENGTH) {
            fail(line_no_ + 1,
                 "line longer than " + std::to_string(MotionScenario::MAX_LINE_LENGTH) + " bytes");
        }
        line_ += static_cast<char>(ch);
    }
    if (!any) {
        return false;
    }
    ++line_no_;
    if (line_no_ == 1 && line_.starts_with(BYTE_ORDER_MARK)) {
        line_.erase(0, BYTE_ORDER_MARK.size());
    }
    return true;
}

void ScenarioReader::count_byte() {
    if (max_bytes_ && ++bytes_ > *max_bytes_) {
        fail(line_no_ + 1, "input larger than " + std::to_string(*max_bytes_ >> 20U) + " MiB");
    }
}

// The whole input read row by row, and refused whole when any of it is wrong.
MotionScenario MotionScenario::parse(std::istream& in) {
    ScenarioReader reader(*in.rdbuf());
    std::vector<Row> rows;
    while (auto row = reader.next()) {
        rows.push_back(*row);
    }
    if (rows.empty()) {
        fail(reader.line_no() + 1, "no data rows after the header");
    }
    return MotionScenario(std::move(rows));
}

MotionScenario MotionScenario::load(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::is_directory(file, error)) {
        throw ScenarioError(0, file.string() + ": is a directory");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        throw ScenarioError(0, file.string() +
                                   ": cannot open: " + std::generic_category().message(errno));
    }
    try {
        return parse(in);
    } catch (const ScenarioError& e) {
        throw ScenarioError(e.line(), file.string() + ": " + e.what());
    } catch (const std::ios_base::failure&) {
        // A read that failed (EIO, say) is the input's fault, not the tool's.
        throw ScenarioError(0, file.string() +
                                   ": cannot read: " + std::generic_category().message(errno));
    }
}

} // namespace devices
