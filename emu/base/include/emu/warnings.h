// Things the firmware did that the emulator does not model or that the chip would not accept,
// each reported once, in the order first seen. The list is capped, so that an image that
// touches a new address on every access cannot grow the emulator without bound; past the cap
// one closing line counts the reports left out.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace emu {

class Warnings {
  public:
    static constexpr size_t LIMIT = 100;

    void report(const std::string& text) {
        if (list_.size() < LIMIT) {
            if (seen_.insert(text).second) {
                list_.push_back(text);
            }
            return;
        }
        if (!seen_.contains(text)) {
            ++dropped_; // repeats of an unlisted report count again: nothing keeps them
        }
    }
    [[nodiscard]] std::vector<std::string> list() const {
        std::vector<std::string> all = list_;
        if (dropped_ != 0) {
            all.push_back("warnings past the first " + std::to_string(LIMIT) + ": " +
                          std::to_string(dropped_) + " more not listed");
        }
        return all;
    }

  private:
    std::set<std::string> seen_;
    std::vector<std::string> list_;
    size_t dropped_ = 0;
};

} // namespace emu
