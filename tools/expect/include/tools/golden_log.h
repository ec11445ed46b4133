// The expectation that a run's event log is a stored one's (--expect-log GOLDEN.csv): the same
// rows in the same order, each time within a tolerance. The stored log is read row by row as the
// run goes, so that a long one costs no memory; the first row that differs breaks it.
#pragma once

#include "tools/expectation.h"

#include <filesystem>

namespace tools {

// InputError when the file cannot be read or does not start with the log's header.
Expectation golden_log(const std::filesystem::path& file, trace::Nanoseconds tolerance);

} // namespace tools
