// How the tools end: a one-line message on standard error and exit status 2 for bad usage or
// bad input, 1 for an internal failure, 0 when the run ended as asked.
#pragma once

#include <functional>
#include <stdexcept>
#include <string_view>

namespace CLI {
class App;
} // namespace CLI

namespace tools {

// Bad input from the user: a scenario, a firmware file, an output that cannot be written.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr int EXIT_BAD_INPUT = 2;
inline constexpr int EXIT_INTERNAL = 1;

// Builds the command line with `add_options`, parses it, then runs `body`, turning every failure
// into its one-line message and exit status.
int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<void()>& body) noexcept;

} // namespace tools
