// Any bytes as a command line: split at NUL bytes into arguments and parsed with CLI11 through
// the options both tools share, as they parse theirs, then turned into the run length. CLI11's
// refusal (a ParseError, which also carries --help) is fine; any other exception escapes and is
// a finding.
#include "fuzz_target.h"

#include "tools/run_inputs.h"
#include "tools/run_options.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace {

std::vector<std::string> arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args{"fuzz"};
    std::string arg;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\0') {
            args.push_back(arg);
            arg.clear();
        } else {
            arg.push_back(static_cast<char>(data[i]));
        }
    }
    args.push_back(arg);
    return args;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = arguments(data, size);
    std::vector<char*> argv;
    argv.reserve(args.size());
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    tools::RunOptions options;
    CLI::App app{"fuzz", "fuzz"};
    tools::add_run_options(app, options);
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
        (void)tools::run_length(options, {});
    } catch (const CLI::ParseError&) { // NOLINT(bugprone-empty-catch): a refusal is fine
    }
    return 0;
}
