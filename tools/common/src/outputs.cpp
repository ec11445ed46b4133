#include "tools/outputs.h"

#include "tools/errors.h"

#include <iostream>

namespace tools {
namespace {

void open(std::ofstream& file, const std::filesystem::path& path) {
    file.open(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        throw InputError("cannot write " + path.string());
    }
}

} // namespace

Outputs::Outputs(const RunOptions& options) : summary_(std::cout) {
    fanout_.add(summary_);
    if (options.log) {
        open(log_file_, *options.log);
        log_ = std::make_unique<trace::EventLog>(log_file_);
        fanout_.add(*log_);
    }
    if (options.vcd) {
        open(vcd_file_, *options.vcd);
        vcd_ = std::make_unique<trace::VcdWriter>(vcd_file_);
        fanout_.add(*vcd_);
    }
}

} // namespace tools
