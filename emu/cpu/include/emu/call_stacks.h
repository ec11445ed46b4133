// Cycles by call stack, for the cycle profile of the image: every instruction that runs is one
// cycle of the stack it runs in, which is the chain of calls (BL, BLX) that led to it, each
// frame named by the function it was made from, and the function the instruction is in. A call
// pushes a frame until the instruction after it runs again (a jump back past several calls at
// once, as longjmp makes, is not followed); an exception starts a stack of its own (the
// handler's) until it returns.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace emu {

class CallStacks {
  public:
    // The function an address is in: its start and size, nullopt outside any.
    struct Function {
        uint32_t start;
        uint32_t size;
    };
    using FunctionOf = std::function<std::optional<Function>(uint32_t address)>;
    // A stack: its node in the call tree and the function of the instruction.
    using Key = uint64_t;
    static constexpr uint32_t NO_FUNCTION = 0xFFFFFFFFU;

    explicit CallStacks(FunctionOf function_of);

    // The stack an instruction at `pc` runs in now.
    [[nodiscard]] Key key(uint32_t pc);
    // After the instruction at `pc` of `length` bytes ran: a call's frame is pushed.
    void called(uint32_t pc, uint32_t length);
    // Before an instruction at `pc` runs: a frame whose return it is, is popped.
    void arrive(uint32_t pc);
    void entered_exception();
    void returned_from_exception();
    // `cycles` more of stack `key`.
    void add(Key key, uint64_t cycles);

    // Each stack with its cycles: its frames' function starts, outermost first, and the
    // instruction's function last (NO_FUNCTION for code in none).
    struct Sample {
        std::vector<uint32_t> frames;
        uint64_t cycles;
        bool operator==(const Sample&) const = default;
    };
    [[nodiscard]] std::vector<Sample> samples() const;

  private:
    struct Node {
        uint32_t parent;
        uint32_t function; // the caller's, for a call; NO_FUNCTION marks an exception's root
    };
    struct Frame {
        uint32_t node;
        uint32_t return_address; // 0 for an exception's root
    };
    [[nodiscard]] uint32_t function_at(uint32_t pc);
    uint32_t child(uint32_t parent, uint32_t function);

    FunctionOf function_of_;
    std::vector<Node> nodes_{Node{0, NO_FUNCTION}}; // 0: the thread's root
    std::unordered_map<uint64_t, uint32_t> children_;
    std::vector<Frame> frames_{Frame{0, 0}};
    std::unordered_map<Key, uint64_t> cycles_;
    // The stack added to last, and its count (an element's place stays as the map grows); a
    // copy starts without it, since its count lies in the other's map.
    struct LastAdded {
        Key key = 0;
        uint64_t* cycles = nullptr;
        LastAdded() = default;
        LastAdded(const LastAdded& /*other*/) {}
        LastAdded& operator=(const LastAdded& other) {
            if (this != &other) {
                cycles = nullptr;
            }
            return *this;
        }
        ~LastAdded() = default;
    };
    LastAdded last_;
    Function cached_{0, 0};
    uint32_t cached_start_ = NO_FUNCTION;
};

} // namespace emu
