// Any bytes as a command line: split at NUL bytes into arguments and parsed through the options
// both tools share, as they parse theirs, then turned into the run length. A refusal (also of
// --help) is fine; any exception escapes and is a finding.
#include "fuzz_target.h"

#include "tools/command_line.h"
#include "tools/run_inputs.h"
#include "tools/run_options.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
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
    tools::RunOptions options;
    const auto refused = tools::parse_command_line(
        [&options](CLI::App& app) { tools::add_run_options(app, options); }, arguments(data, size));
    if (!refused) {
        (void)tools::run_length(options, {});
    }
    return 0;
}
