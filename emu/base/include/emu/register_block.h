// A peripheral described by a table of its registers: offset, name, reset value, the bits a
// write replaces, whether a read has side effects, where the value is kept and the handlers
// that model what the hardware does on an access. The table alone answers whether a read is
// pure, names the register in reports and tells an access the model does not know.
#pragma once

#include "emu/field.h"
#include "emu/peripheral.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace emu {

// One write as a register handler sees it.
struct WriteAccess {
    uint32_t index;    // the word within an array of registers
    uint32_t value;    // the value on the bus, placed in its byte lanes
    uint32_t lanes;    // 0xFF for each byte written
    uint32_t writable; // the register's writable bits, from its table entry

    // The bits the write sets to one.
    [[nodiscard]] constexpr uint32_t bits() const { return value & lanes; }
    // `old` with the written lanes replaced.
    [[nodiscard]] constexpr uint32_t merged(uint32_t old) const { return merge(old, value, lanes); }
    // `old` with the written lanes replaced in the writable bits only.
    [[nodiscard]] constexpr uint32_t apply(uint32_t old) const {
        return (old & ~writable) | (merged(old) & writable);
    }
};

template <class Model> struct Register {
    using Reader = uint32_t (Model::*)(uint32_t index) const;
    using Writer = void (Model::*)(const WriteAccess& access);
    using Notifier = void (Model::*)();

    uint32_t offset;       // of the first word
    std::string_view name; // as the reference manual names it
    uint32_t reset = 0;    // the value after reset; what a register without storage reads
    uint32_t writable = 0; // the bits a write replaces; 0 and no writer: writes not modelled
    uint32_t Model::*word = nullptr;    // where the value is kept, or nullptr
    Reader on_read = nullptr;           // computes the value instead of `word`
    Writer before_write = nullptr;      // checks a write before the writable bits are stored
    Writer on_write = nullptr;          // models the write instead of storing the writable bits
    Notifier after_write = nullptr;     // told after every write the register takes
    Notifier after_read = nullptr;      // the side effect of a read, once the value is taken
    bool read_has_side_effects = false; // or the value changes with every cycle
    uint32_t count = 1;                 // words of the same layout one after the other

    [[nodiscard]] constexpr bool covers(uint32_t at) const {
        return at >= offset && at - offset < count * 4U;
    }
};

// The bus side of a model that lists its registers in `Model::registers()`.
template <class Model> class RegisterBlock : public Peripheral {
  public:
    using Table = std::span<const Register<Model>>;

    std::optional<uint32_t> read(uint32_t offset) final {
        const Register<Model>* r = find(offset);
        if (r == nullptr) {
            return std::nullopt;
        }
        Model& m = model();
        uint32_t value = r->reset;
        if (r->on_read != nullptr) {
            value = (m.*(r->on_read))((offset - r->offset) / 4U);
        } else if (r->word != nullptr) {
            value = m.*(r->word);
        }
        if (r->after_read != nullptr) {
            (m.*(r->after_read))();
        }
        return value;
    }

    [[nodiscard]] std::optional<uint32_t> peek(uint32_t offset) const final {
        const Register<Model>* r = find(offset);
        if (r == nullptr) {
            return std::nullopt;
        }
        if (r->on_read != nullptr) {
            return (model().*(r->on_read))((offset - r->offset) / 4U);
        }
        return r->word != nullptr ? model().*(r->word) : r->reset;
    }

    bool write(uint32_t offset, uint32_t value, uint32_t lanes) final {
        const Register<Model>* r = find(offset);
        if (r == nullptr || (r->on_write == nullptr && r->writable == 0)) {
            return false;
        }
        const WriteAccess access{(offset - r->offset) / 4U, value, lanes, r->writable};
        Model& m = model();
        if (r->before_write != nullptr) {
            (m.*(r->before_write))(access);
        }
        if (r->on_write != nullptr) {
            (m.*(r->on_write))(access);
        } else if (r->word != nullptr) {
            m.*(r->word) = access.apply(m.*(r->word));
        }
        if (r->after_write != nullptr) {
            (m.*(r->after_write))();
        }
        return true;
    }

    [[nodiscard]] bool read_is_pure(uint32_t offset) const final {
        const Register<Model>* r = find(offset);
        return r == nullptr || !r->read_has_side_effects;
    }

    [[nodiscard]] std::string_view register_name(uint32_t offset) const final {
        const Register<Model>* r = find(offset);
        return r == nullptr ? std::string_view() : r->name;
    }

  protected:
    // Every register that keeps its value to its reset value.
    void reset_registers() {
        Model& m = model();
        for (const Register<Model>& r : m.registers()) {
            if (r.word != nullptr) {
                m.*(r.word) = r.reset;
            }
        }
    }

    // The kept value of the register at `offset`, or nullptr when it keeps none.
    [[nodiscard]] const uint32_t* stored(uint32_t offset) const {
        const Register<Model>* r = find(offset);
        return r == nullptr || r->word == nullptr ? nullptr : &(model().*(r->word));
    }

  private:
    Model& model() { return static_cast<Model&>(*this); }
    [[nodiscard]] const Model& model() const { return static_cast<const Model&>(*this); }
    // Every bus access looks its register up: through an index of the table by word, built on the
    // first look-up (a model's table is fixed once it is built), the first register in table
    // order that covers the word.
    [[nodiscard]] const Register<Model>* find(uint32_t offset) const {
        const Table table = model().registers();
        if (!indexed_) {
            build_index(table);
        }
        const uint32_t word = offset / 4U;
        if (word >= index_.size() || index_[word] < 0) {
            return nullptr;
        }
        const Register<Model>& r = table[static_cast<size_t>(index_[word])];
        return r.covers(offset) ? &r : search(table, offset);
    }
    static const Register<Model>* search(Table table, uint32_t offset) {
        for (const Register<Model>& r : table) {
            if (r.covers(offset)) {
                return &r;
            }
        }
        return nullptr;
    }
    void build_index(Table table) const {
        uint32_t words = 0;
        for (const Register<Model>& r : table) {
            words = std::max(words, (r.offset + r.count * 4U + 3U) / 4U);
        }
        index_.assign(words, -1);
        for (size_t i = table.size(); i-- > 0;) { // the first in the table wins
            const Register<Model>& r = table[i];
            for (uint32_t w = r.offset / 4U; w < (r.offset + r.count * 4U + 3U) / 4U; ++w) {
                index_[w] = static_cast<int16_t>(i);
            }
        }
        indexed_ = true;
    }

    mutable std::vector<int16_t> index_;
    mutable bool indexed_ = false;
};

} // namespace emu
