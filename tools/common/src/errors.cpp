#include "tools/errors.h"

#include <fmt/core.h>

#include <cstdio>
#include <exception>

namespace tools {

int run_tool(std::string_view name, CLI::App& app, int argc, char** argv,
             const std::function<void()>& body) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        fmt::print(stderr, "{}: {} (see --help)\n", name, error.what());
        return EXIT_BAD_INPUT;
    }
    try {
        body();
    } catch (const InputError& error) {
        fmt::print(stderr, "{}: {}\n", name, error.what());
        return EXIT_BAD_INPUT;
    } catch (const std::exception& error) {
        fmt::print(stderr, "{}: internal failure: {}\n", name, error.what());
        return EXIT_INTERNAL;
    }
    return 0;
}

} // namespace tools
