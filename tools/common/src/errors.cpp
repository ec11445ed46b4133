#include "tools/errors.h"

#include <CLI/CLI.hpp>
#include <fmt/core.h>

#include <cstdio>
#include <exception>

namespace tools {

int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<void()>& body) noexcept {
    try {
        CLI::App app{description, name};
        add_options(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& help) {
            return app.exit(help);
        } catch (const CLI::ParseError& error) {
            fmt::print(stderr, "{}: {} (see --help)\n", name, error.what());
            return EXIT_BAD_INPUT;
        }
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
