#include "tools/expectation_file.h"

#include "checks.h"
#include "devices/quoted.h"
#include "tools/command_names.h"
#include "tools/errors.h"
#include "tools/numbers.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace tools {
namespace {

constexpr double LONGEST_S = 1e6;
constexpr double NS_PER_S = 1e9;
constexpr double NS_PER_MS = 1e6;

// Why a line is no expectation.
class NotAnExpectation : public std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The words of a line, taken in order.
class Words {
  public:
    explicit Words(std::string_view line) {
        for (std::size_t at = 0; at < line.size();) {
            const std::size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string_view::npos) {
                break;
            }
            const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
            words_.push_back(line.substr(start, end - start));
            at = end;
        }
    }

    [[nodiscard]] bool empty() const { return words_.empty(); }
    // The next word, which must be there.
    std::string_view next(const char* wanted) {
        if (at_ == words_.size()) {
            throw NotAnExpectation(std::string("ends where ") + wanted + " should come");
        }
        return words_[at_++];
    }
    // True when the next word is `word`, which is then taken.
    bool take(std::string_view word) {
        if (at_ < words_.size() && words_[at_] == word) {
            ++at_;
            return true;
        }
        return false;
    }
    void expect(std::string_view word) {
        if (!take(word)) {
            throw NotAnExpectation("'" + std::string(word) + "' should come next");
        }
    }
    // What is left, one space between the words.
    std::string rest() {
        std::string text;
        for (; at_ < words_.size(); ++at_) {
            text += (text.empty() ? "" : " ") + std::string(words_[at_]);
        }
        return text;
    }
    void end() const {
        if (at_ != words_.size()) {
            throw NotAnExpectation("more follows the expectation: " + devices::quoted(words_[at_]));
        }
    }

  private:
    std::vector<std::string_view> words_;
    std::size_t at_ = 0;
};

double number(std::string_view word) {
    const auto value = finite_number(word);
    if (!value || *value < 0.0) {
        throw NotAnExpectation("not a time: " + devices::quoted(word));
    }
    return *value;
}

int whole(std::string_view word) {
    int value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc{} || end != word.data() + word.size() ||
        value < std::numeric_limits<int16_t>::min() ||
        value > std::numeric_limits<int16_t>::max()) {
        throw NotAnExpectation("not a whole number from -32768 to 32767: " + devices::quoted(word));
    }
    return value;
}

// Nanoseconds per `unit` (s or ms), if it is one.
std::optional<double> unit_of(std::string_view unit) {
    if (unit == "s") {
        return NS_PER_S;
    }
    if (unit == "ms") {
        return NS_PER_MS;
    }
    return std::nullopt;
}

trace::Nanoseconds in_ns(double value, double per_unit) {
    if (value * per_unit > LONGEST_S * NS_PER_S) {
        throw NotAnExpectation("beyond the longest run (1e6 s)");
    }
    return std::llround(value * per_unit);
}

// NUMBER UNIT.
trace::Nanoseconds time(Words& words) {
    const double value = number(words.next("a time"));
    const std::string_view unit = words.next("a unit (s or ms)");
    const auto per_unit = unit_of(unit);
    if (!per_unit) {
        throw NotAnExpectation("not a unit (s or ms): " + devices::quoted(unit));
    }
    return in_ns(value, *per_unit);
}

// A [UNIT] SEPARATOR B UNIT: the first unit may be left to the second.
std::pair<trace::Nanoseconds, trace::Nanoseconds> span(Words& words, std::string_view separator) {
    const double from = number(words.next("a time"));
    std::optional<double> from_unit;
    if (!words.take(separator)) {
        const std::string_view unit = words.next("a unit (s or ms)");
        from_unit = unit_of(unit);
        if (!from_unit) {
            throw NotAnExpectation("not a unit (s or ms): " + devices::quoted(unit));
        }
        words.expect(separator);
    }
    const double to = number(words.next("a time"));
    const std::string_view unit = words.next("a unit (s or ms)");
    const auto to_unit = unit_of(unit);
    if (!to_unit) {
        throw NotAnExpectation("not a unit (s or ms): " + devices::quoted(unit));
    }
    const trace::Nanoseconds begin = in_ns(from, from_unit.value_or(*to_unit));
    const trace::Nanoseconds end = in_ns(to, *to_unit);
    if (end < begin) {
        throw NotAnExpectation("the span ends before it begins");
    }
    return {begin, end};
}

// A code by its name or its byte.
uint8_t code(std::string_view word) {
    for (unsigned byte = 0; is_command(static_cast<uint8_t>(byte)); ++byte) {
        if (command_name(static_cast<uint8_t>(byte)) == word) {
            return static_cast<uint8_t>(byte);
        }
    }
    const auto value = hex_or_decimal(word, 0xFFU);
    if (!value) {
        throw NotAnExpectation("not a command name or a byte: " + devices::quoted(word));
    }
    return static_cast<uint8_t>(*value);
}

std::unique_ptr<Check> pa8(Words& words) {
    const bool rises = words.take("rises");
    if (!rises && !words.take("falls")) {
        throw NotAnExpectation("PA8 either rises or falls");
    }
    words.expect("between");
    const auto [from, to] = span(words, "and");
    return checks::pa8_edge(rises, from, to);
}

std::unique_ptr<Check> bytes(Words& words) {
    if (words.take("are")) {
        words.expect("commands");
        return checks::bytes_are_commands();
    }
    words.expect("from");
    const auto [from, to] = span(words, "to");
    words.expect("are");
    return checks::bytes_are(from, to, code(words.next("a code")));
}

std::unique_ptr<Check> accumulator(Words& words, bool front_back) {
    words.expect("ends");
    words.expect("between");
    const int low = whole(words.next("a number"));
    words.expect("and");
    const int high = whole(words.next("a number"));
    if (high < low) {
        throw NotAnExpectation("the range ends before it begins");
    }
    return checks::accumulator_ends(front_back, low, high);
}

std::unique_ptr<Check> expectation(Words& words) {
    const std::string_view first = words.next("an expectation");
    if (first == "pa8") {
        return pa8(words);
    }
    if (first == "bytes") {
        return bytes(words);
    }
    if (first == "period") {
        const trace::Nanoseconds period = time(words);
        words.expect("within");
        return checks::period(period, time(words));
    }
    if (first == "no") {
        words.expect("halt");
        return checks::no_halt();
    }
    if (first == "halt") {
        words.expect("in");
        return checks::halt_in(std::string(words.next("a function")));
    }
    if (first == "sensor") {
        std::string phrase = words.rest();
        if (phrase.empty()) {
            throw NotAnExpectation("no phrase for the sensor");
        }
        return checks::sensor(std::move(phrase));
    }
    if (first == "movFB" || first == "movLR") {
        return accumulator(words, first == "movFB");
    }
    throw NotAnExpectation("not an expectation: " + devices::quoted(first));
}

// A line without its comment and the blanks around what is left.
std::string_view bare(std::string_view line) {
    line = line.substr(0, line.find('#'));
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return line.substr(first, line.find_last_not_of(" \t") - first + 1);
}

// One line's expectation; nullptr for a line that holds none.
std::unique_ptr<Check> line_check(std::string_view text) {
    Words words(text);
    if (words.empty()) {
        return nullptr;
    }
    std::unique_ptr<Check> check = expectation(words);
    words.end();
    return check;
}

} // namespace

std::vector<Expectation> parse_expectations(std::istream& in, const std::string& name) {
    std::vector<Expectation> expectations;
    std::string line;
    unsigned number = 0;
    const auto refuse = [&](const std::string& why) {
        throw InputError(name + ": line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        if (++number > MAX_EXPECTATION_LINES) {
            refuse("more than 10000 lines");
        }
        if (line.size() > MAX_EXPECTATION_LINE) {
            refuse("line longer than 4096 bytes");
        }
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        try {
            const std::string_view text = bare(line);
            if (auto check = line_check(text)) {
                expectations.push_back({number, std::string(text), std::move(check)});
            }
        } catch (const NotAnExpectation& why) {
            refuse(std::string(why.what()) + " in " + devices::quoted(bare(line)));
        }
    }
    if (expectations.empty()) {
        throw InputError(name + ": no expectation in it");
    }
    return expectations;
}

std::vector<Expectation> read_expectations(const std::filesystem::path& file) {
    std::error_code error;
    if (std::filesystem::file_size(file, error) > MAX_EXPECTATION_BYTES) {
        throw InputError(file.string() + ": larger than an expectation file may be (1 MiB)");
    }
    std::ifstream in(file);
    if (!in) {
        throw InputError("cannot read " + file.string());
    }
    return parse_expectations(in, file.string());
}

} // namespace tools
