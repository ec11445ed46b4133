// A scratch folder of a test's own (see tools/scratch_folder.h), removed at the end of the test.
#pragma once

#include "tools/scratch_folder.h"

#include <string>

namespace support {

class Scratch : public tools::ScratchFolder {
  public:
    explicit Scratch(const std::string& prefix = "test") : tools::ScratchFolder(prefix) {}
};

} // namespace support
