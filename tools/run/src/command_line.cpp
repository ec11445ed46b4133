#include "tools/command_line.h"

#include "devices/quoted.h"
#include "tools/errors.h"
#include "tools/version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tools {
namespace {

// The help: each option with its value named as the option names it (SECONDS, FILE, [PORT]),
// without the parser's type names, defaults and exclusions, which the descriptions say in words.
class Help : public CLI::Formatter {
  public:
    [[nodiscard]] std::string make_option_opts(const CLI::Option* option) const override {
        const std::string& value = option->get_option_text();
        return value.empty() ? std::string() : " " + value;
    }
};

// The option whose name opens one of the parser's messages ("--log: ...", "FIRMWARE is ...").
const CLI::Option* named_in(std::string_view message, const CLI::App& app) {
    for (const CLI::Option* option : app.get_options()) {
        const std::string name = option->get_name();
        if (message.starts_with(name) && message.size() > name.size() &&
            (message[name.size()] == ':' || message[name.size()] == ' ')) {
            return option;
        }
    }
    return nullptr;
}

// The first argument no option or position took.
std::string unexpected(const std::string& extra) {
    if (extra.starts_with("-") && extra != "-") {
        return "no such option: " + devices::quoted(extra.substr(0, extra.find('=')));
    }
    return "one argument too many: " + devices::quoted(extra);
}

// A refusal of the parser's, said in the tools' words: which option, and what it wants.
std::string in_own_words(const CLI::ParseError& refusal, const CLI::App& app) {
    const std::vector<std::string> extras = app.remaining();
    if (dynamic_cast<const CLI::ExtrasError*>(&refusal) != nullptr && !extras.empty()) {
        return unexpected(extras.front());
    }
    const CLI::Option* option = named_in(refusal.what(), app);
    if (option == nullptr) {
        return refusal.what();
    }
    const std::string name = option->get_name();
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&refusal) != nullptr) {
        return option->count() > 1 ? name + " is given more than once"
                                   : name + " needs " + option->get_option_text() + " after it";
    }
    if (dynamic_cast<const CLI::RequiredError*>(&refusal) != nullptr) {
        return name + " is missing: " + option->get_description();
    }
    return refusal.what();
}

std::vector<std::string>& arguments_given() {
    static std::vector<std::string> given;
    return given;
}

} // namespace

const std::vector<std::string>& invocation() {
    return arguments_given();
}

std::optional<std::string> parse_command_line(const std::function<void(CLI::App&)>& add_options,
                                              std::vector<std::string> args) {
    CLI::App app;
    add_options(app);
    std::reverse(args.begin(), args.end()); // CLI11 takes the arguments last first
    try {
        app.parse(args);
    } catch (const CLI::ParseError& refused) {
        return in_own_words(refused, app);
    }
    return std::nullopt;
}

int run_tool(const std::string& name, const std::string& description, int argc, char** argv,
             const std::function<void(CLI::App&)>& add_options,
             const std::function<int()>& body) noexcept {
    try {
        arguments_given().assign(argv, argv + argc);
        CLI::App app{description, name};
        app.formatter(std::make_shared<Help>());
        app.set_version_flag("--version", name + " " + std::string(version()),
                             "print the tool's version and exit");
        add_options(app);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& help) {
            return app.exit(help);
        } catch (const CLI::CallForVersion& version_asked) {
            return app.exit(version_asked);
        } catch (const CLI::ParseError& error) {
            say(name, in_own_words(error, app) + " (see --help)");
            return EXIT_BAD_INPUT;
        }
        return body();
    } catch (const InputError& error) {
        say(name, error.what());
        return EXIT_BAD_INPUT;
    } catch (const WriteError& error) {
        say(name, error.what());
        return EXIT_INTERNAL;
    } catch (const Interrupted& interrupted) {
        say(name, interrupted.what());
        return 128 + interrupted.signal();
    } catch (const std::exception& error) {
        say(name, std::string("internal failure: ") + error.what());
        return EXIT_INTERNAL;
    } catch (...) {
        say(name, "internal failure");
        return EXIT_INTERNAL;
    }
}

} // namespace tools
