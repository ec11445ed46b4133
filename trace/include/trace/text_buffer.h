// Text gathered in a fixed buffer and handed to a stream in large pieces, so that a writer of
// many short lines pays a few plain stores per piece instead of a stream call or a copy routine.
#pragma once

#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>

#include <trace/decimal.h>

namespace trace {

class TextBuffer {
  public:
    explicit TextBuffer(std::ostream& out) : out_(out) {}
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    TextBuffer(TextBuffer&&) = delete;
    TextBuffer& operator=(TextBuffer&&) = delete;
    ~TextBuffer() = default;

    void put(char c) {
        make_room(1);
        data_[used_++] = c;
    }
    void put(std::string_view text) {
        if (text.size() > PIECE) {
            flush();
            out_.write(text.data(), static_cast<std::streamsize>(text.size()));
            return;
        }
        make_room(text.size());
        std::memcpy(&data_[used_], text.data(), text.size());
        used_ += text.size();
    }
    // Room for a piece of at most PIECE bytes, written through the pointer returned and ended
    // with end_piece(): a writer of several bytes keeps its place in a local pointer.
    char* begin_piece() {
        make_room(PIECE);
        return &data_[used_];
    }
    void end_piece(const char* end) { used_ = static_cast<std::size_t>(end - data_.data()); }
    // Where a writer of many pieces in a row goes on after the piece ending at `end`: there, when
    // another piece fits, or at the start once what is gathered is handed to the stream.
    char* next_piece(char* end) {
        if (end <= data_.data() + CAPACITY) {
            return end;
        }
        end_piece(end);
        flush();
        return data_.data();
    }
    // An unsigned number in decimal.
    void put_decimal(uint64_t value) {
        make_room(MOST_DECIMAL_DIGITS);
        used_ = static_cast<std::size_t>(write_decimal(&data_[used_], value) - data_.data());
    }
    // A number in decimal (or the shortest form that reads back as the same float).
    template <typename Number> void put_number(Number value) {
        make_room(PIECE);
        const auto result = std::to_chars(&data_[used_], &data_[used_ + PIECE], value);
        used_ = static_cast<std::size_t>(result.ptr - data_.data());
    }
    // Hands what is gathered to the stream.
    void flush() {
        out_.write(data_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

    // The longest piece stored in the buffer: a number, a short line, a short text.
    static constexpr std::size_t PIECE = 64;

  private:
    static constexpr std::size_t CAPACITY = std::size_t{1} << 16U;

    void make_room(std::size_t size) {
        if (used_ + size > CAPACITY) {
            flush();
        }
    }

    std::ostream& out_;
    std::array<char, CAPACITY + PIECE> data_{};
    std::size_t used_ = 0;
};

} // namespace trace
