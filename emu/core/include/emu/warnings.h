// Things the firmware did that the emulator does not model or that the chip would not accept,
// each reported once, in the order first seen.
#pragma once

#include <set>
#include <string>
#include <vector>

namespace emu {

class Warnings {
  public:
    void report(const std::string& text) {
        if (seen_.insert(text).second) {
            list_.push_back(text);
        }
    }
    [[nodiscard]] const std::vector<std::string>& list() const { return list_; }

  private:
    std::set<std::string> seen_;
    std::vector<std::string> list_;
};

} // namespace emu
