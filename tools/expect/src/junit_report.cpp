/*
 * Writes the result of a run as a JUnit XML report: one suite, with a test case for each
 * expectation and the full verdict as its standard output. Counts, reasons and surrounding events
 * come from the Expectations object, whose two lists are read by the same index. The run must have
 * ended first, since the suite's time is the end time kept there. Text from outside passes through
 * xml or xml_lines before it enters the markup.
 */
#include "tools/junit_report.h"

#include "devices/quoted.h"
#include "vtime/vtime.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <string_view>

namespace tools {
namespace {

constexpr std::size_t HOST_NAME_MAX_BYTES = 256;

// Text as XML takes it: the markup characters as entities, the bytes XML 1.0 has no place for
// (and any other outside printable ASCII) escaped as \\xNN.
std::string xml(std::string_view text) {
    std::string out;
    // Each character is replaced once, so the ampersand of an entity written here is not escaped
    // again.
    for (const char ch : devices::escaped(text)) {
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        // Needed because the same text goes into attributes in double quotes.
        case '"':
            out += "&quot;";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

// Keeps newlines: the failure's events are one a line.
std::string xml_lines(std::string_view text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        // The text is split before xml sees it, as xml would escape the newlines. For "a\nb" the
        // pieces are 0 to 1 and 2 to 3; a last line without a newline ends at the text's size.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += xml(text.substr(at, end - at));
        if (end < text.size()) {
            out += '\n';
        }
        at = end + 1;
    }
    return out;
}

// SOURCE_DATE_EPOCH, when set, makes the report's time repeatable. It counts only if all of it is
// a decimal number of zero or more; "12x", "-1" or an empty value falls back to the clock.
std::time_t report_time() {
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) { // NOLINT(concurrency-mt-unsafe)
        long long seconds = 0;
        const std::string_view text(epoch);
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
        if (error == std::errc{} && end == text.data() + text.size() && seconds >= 0) {
            return static_cast<std::time_t>(seconds);
        }
    }
    return std::time(nullptr);
}

std::string timestamp() {
    const std::time_t now = report_time();
    std::tm utc{};
    (void)gmtime_r(&now, &utc);
    std::array<char, 32> text{};
    const std::size_t size = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    return {text.data(), size};
}

std::string host_name() {
    std::array<char, HOST_NAME_MAX_BYTES> name{};
    // The last byte is held back and stays zero, since gethostname need not terminate a name it
    // cuts short.
    if (gethostname(name.data(), name.size() - 1) != 0 || name[0] == '\0') {
        return "localhost";
    }
    return name.data();
}

} // namespace

void write_junit(std::ostream& out, const JUnitSuite& suite, const Expectations& expectations) {
    const auto& all = expectations.expectations();
    const auto& broken = expectations.broken();
    const auto failures =
        std::count_if(broken.begin(), broken.end(), [](const auto& b) { return b.has_value(); });
    // A scenario "runs/turn.csv" gives "turn", so the class name becomes the tool's name, a dot
    // and "turn".
    const std::string name = std::filesystem::path(suite.scenario).stem().string();
    const std::string time = fmt::format("{:.6f}", vtime::seconds(expectations.end_time()));
    fmt::print(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n");
    fmt::print(out,
               "  <testsuite name=\"{}\" package=\"{}\" id=\"0\" timestamp=\"{}\" hostname=\"{}\" "
               "tests=\"{}\" failures=\"{}\" errors=\"0\" skipped=\"0\" time=\"{}\">\n",
               xml(suite.tool + " " + suite.scenario), xml(suite.tool), timestamp(),
               xml(host_name()), all.size(), failures, time);
    fmt::print(out, "    <properties>\n");
    for (const auto& [key, value] : suite.properties) {
        fmt::print(out, "      <property name=\"{}\" value=\"{}\"/>\n", xml(key), xml(value));
    }
    fmt::print(out, "    </properties>\n");
    for (std::size_t n = 0; n < all.size(); ++n) {
        // The tag is left open here: a held expectation closes it at once, a broken one puts its
        // failure inside.
        fmt::print(out, R"(    <testcase name="{}" classname="{}" time="0")", xml(all[n].name()),
                   xml(suite.tool + "." + name));
        if (!broken[n]) {
            fmt::print(out, "/>\n");
            continue;
        }
        // The reason is an attribute on one line; the events are element content and keep their
        // line breaks.
        fmt::print(out, ">\n      <failure message=\"{}\" type=\"expectation\">{}</failure>\n",
                   xml(broken[n]->why), xml_lines(broken[n]->events("")));
        fmt::print(out, "    </testcase>\n");
    }
    // Collected in memory first, because the verdict has to be escaped before it is written.
    std::ostringstream verdict;
    expectations.verdict(verdict);
    fmt::print(out, "    <system-out>{}</system-out>\n    <system-err></system-err>\n",
               xml_lines(verdict.str()));
    fmt::print(out, "  </testsuite>\n</testsuites>\n");
}

} // namespace tools
