#include "tools/errors.h"

#include "devices/quoted.h"

#include <CLI/CLI.hpp>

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

int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<int()>& body) noexcept {
    try {
        CLI::App app{description, name};
        add_options(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& help) {
            return app.exit(help);
        } catch (const CLI::ParseError& error) {
            say(name, std::string(error.what()) + " (see --help)");
            return EXIT_BAD_INPUT;
        }
        return body();
    } catch (const InputError& error) {
        say(name, error.what());
        return EXIT_BAD_INPUT;
    } catch (const WriteError& error) {
        say(name, error.what());
        return EXIT_INTERNAL;
    } catch (const std::exception& error) {
        say(name, std::string("internal failure: ") + error.what());
        return EXIT_INTERNAL;
    } catch (...) {
        say(name, "internal failure");
        return EXIT_INTERNAL;
    }
}

} // namespace tools
