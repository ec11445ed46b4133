// What the simulated chip found wrong in how the firmware set it up, each text once, in the
// order met. sim::reset() empties the list.
#pragma once

#include <string>
#include <vector>

namespace sim {

const std::vector<std::string>& warnings();

} // namespace sim
