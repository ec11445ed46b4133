#include "emu/call_stacks.h"

#include <algorithm>
#include <utility>

namespace emu {
namespace {

// The deepest chain of calls followed; deeper calls are counted in the deepest frame.
constexpr std::size_t MOST_FRAMES = 256;

} // namespace

CallStacks::CallStacks(FunctionOf function_of) : function_of_(std::move(function_of)) {}

uint32_t CallStacks::function_at(uint32_t pc) {
    if (cached_start_ != NO_FUNCTION && pc - cached_.start < std::max<uint32_t>(cached_.size, 2U)) {
        return cached_start_;
    }
    const std::optional<Function> found = function_of_(pc);
    if (!found) {
        return NO_FUNCTION;
    }
    cached_ = *found;
    cached_start_ = found->start;
    return cached_start_;
}

uint32_t CallStacks::child(uint32_t parent, uint32_t function) {
    const uint64_t edge = (uint64_t{parent} << 32U) | function;
    const auto [it, added] = children_.try_emplace(edge, static_cast<uint32_t>(nodes_.size()));
    if (added) {
        nodes_.push_back({parent, function});
    }
    return it->second;
}

CallStacks::Key CallStacks::key(uint32_t pc) {
    return (uint64_t{frames_.back().node} << 32U) | function_at(pc);
}

void CallStacks::add(Key key, uint64_t cycles) {
    if (key != last_.key || last_.cycles == nullptr) {
        last_.key = key;
        last_.cycles = &cycles_[key];
    }
    *last_.cycles += cycles;
}

void CallStacks::called(uint32_t pc, uint32_t length) {
    if (frames_.size() < MOST_FRAMES) {
        frames_.push_back({child(frames_.back().node, function_at(pc)), pc + length});
    }
}

void CallStacks::arrive(uint32_t pc) {
    if (frames_.size() > 1 && frames_.back().return_address == pc) {
        frames_.pop_back();
    }
}

void CallStacks::entered_exception() {
    if (frames_.size() < MOST_FRAMES) {
        frames_.push_back({child(0, NO_FUNCTION), 0});
    }
}

void CallStacks::returned_from_exception() {
    const auto root = std::find_if(frames_.rbegin(), frames_.rend() - 1,
                                   [](const Frame& f) { return f.return_address == 0; });
    if (root != frames_.rend() - 1) {
        frames_.erase(root.base() - 1, frames_.end());
    }
}

std::vector<CallStacks::Sample> CallStacks::samples() const {
    std::vector<Sample> samples;
    samples.reserve(cycles_.size());
    for (const auto& [key, cycles] : cycles_) {
        Sample sample{{}, cycles};
        for (auto node = static_cast<uint32_t>(key >> 32U); node != 0; node = nodes_[node].parent) {
            if (nodes_[node].function == NO_FUNCTION) {
                break; // an exception's root: the stack begins with its handler
            }
            sample.frames.push_back(nodes_[node].function);
        }
        std::reverse(sample.frames.begin(), sample.frames.end());
        sample.frames.push_back(static_cast<uint32_t>(key & 0xFFFFFFFFU));
        samples.push_back(std::move(sample));
    }
    std::sort(samples.begin(), samples.end(),
              [](const Sample& a, const Sample& b) { return a.frames < b.frames; });
    return samples;
}

} // namespace emu
