// The expectations' verdict as a JUnit XML report (--junit FILE), as the test reporters of GitLab,
// Jenkins and GitHub read it: one test suite for the run, one test case for each expectation,
// a failure with its reason and the events around the one that broke it, and the verdict as
// the suite's output. The time is the run's own (virtual seconds), so that the same run gives
// the same report; the timestamp is the wall clock's, or SOURCE_DATE_EPOCH's when it is set.
#pragma once

#include "tools/expectations.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tools {

struct JUnitSuite {
    std::string tool;                                            // the package
    std::string scenario;                                        // names the suite
    std::vector<std::pair<std::string, std::string>> properties; // the run's inputs
};

void write_junit(std::ostream& out, const JUnitSuite& suite, const Expectations& expectations);

} // namespace tools
