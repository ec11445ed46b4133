// The top of each tool's main: its command line parsed, every refusal said in the tools' own
// words (which option, and what it wants), the help naming each value by what it is, and every
// failure of the run turned into its one-line message and exit status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
} // namespace CLI

namespace tools {

// Parses `args` (the arguments after the program's name) with the options `add_options` adds:
// nullopt when they are taken, else the refusal (a request for help is one too).
std::optional<std::string> parse_command_line(const std::function<void(CLI::App&)>& add_options,
                                              std::vector<std::string> args);

// The program and the arguments this process was started with, as run_tool took them.
const std::vector<std::string>& invocation();

// Builds the command line with `add_options`, parses it, then runs `body`, whose result is the
// exit status, turning every failure into its one-line message and exit status.
int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<int()>& body) noexcept;

} // namespace tools
