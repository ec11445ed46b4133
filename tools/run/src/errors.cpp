#include "tools/errors.h"

#include "devices/quoted.h"

#include <cstdio>
#include <exception>

namespace tools {
namespace {

constexpr std::size_t MAX_MESSAGE = 300;

} // namespace

std::string one_line(std::string_view what) {
    return devices::escaped(what.substr(0, MAX_MESSAGE)) + (what.size() > MAX_MESSAGE ? "..." : "");
}

void say(std::string_view tool, std::string_view text) noexcept {
    try {
        const std::string line = std::string(tool) + ": " + one_line(text) + "\n";
        (void)std::fwrite(line.data(), 1, line.size(), stderr);
        (void)std::fflush(stderr);
    } catch (...) { // NOLINT(bugprone-empty-catch): nothing is left to tell it with
    }
}

} // namespace tools
