// How the tools end: a one-line message on standard error and exit status 2 for bad usage or
// bad input, 1 for an internal failure or an output that could not be written (naming the file
// and the reason), 128 + the signal's number after SIGINT or SIGTERM, 0 when the run ended as
// asked. Writing a message never fails the tool: with standard error closed or full, the status
// still tells.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace tools {

// Bad input from the user: a scenario, a firmware file, an output path that may not be used.
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An output that could not be written; the message names it and says why.
class WriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A signal that ended the tool before its run began (while an output waited for its reader);
// the tool ends with 128 + the signal's number.
class Interrupted : public std::runtime_error {
  public:
    Interrupted(const std::string& what, int signal) : std::runtime_error(what), signal_(signal) {}
    [[nodiscard]] int signal() const { return signal_; }

  private:
    int signal_;
};

inline constexpr int EXIT_BAD_INPUT = 2;
inline constexpr int EXIT_EXPECTATIONS = 3; // the run ended, but not as its expectations say
inline constexpr int EXIT_INTERNAL = 1;

// `what` as one line: at most a few hundred characters, bytes outside printable ASCII escaped.
std::string one_line(std::string_view what);

// "TOOL: TEXT" on standard error, as one line; never throws.
void say(std::string_view tool, std::string_view text) noexcept;

} // namespace tools
