// Any bytes as an expectation file: the reader either gives the expectations or says why not
// with an InputError; any other exception escapes and is a finding. What it reads is then
// checked against a short run, to reach what its checks must have made safe.
#include "fuzz_target.h"

#include "tools/errors.h"
#include "tools/expectation_file.h"
#include "tools/expectations.h"

#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        tools::Expectations run(tools::parse_expectations(in, "fuzz.expect"), "fuzz.expect");
        run.pa8(0, true);
        run.variables(1'000'000, {});
        run.tx(1'000'000, 0, 104'166'667);
        run.tx(39'000'000, 7, 104'166'667);
        run.halt(50'000'000, "Error_Handler");
        run.end(60'000'000);
        std::ostringstream verdict;
        run.verdict(verdict);
    } catch (const tools::InputError&) { // NOLINT(bugprone-empty-catch): a refusal is fine
    }
    return 0;
}
