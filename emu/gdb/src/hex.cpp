#include "emu/gdb/hex.h"

namespace emu::gdb {
namespace {

constexpr std::string_view DIGITS = "0123456789abcdef";
constexpr size_t MAX_NUMBER_DIGITS = 16;

std::optional<uint8_t> digit_value(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<uint8_t>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<uint8_t>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

} // namespace

std::string to_hex(std::span<const uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const uint8_t b : bytes) {
        out += DIGITS[b >> 4U];
        out += DIGITS[b & 0xFU];
    }
    return out;
}

std::string to_hex(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char c : text) {
        const auto b = static_cast<uint8_t>(c);
        out += DIGITS[b >> 4U];
        out += DIGITS[b & 0xFU];
    }
    return out;
}

std::optional<std::vector<uint8_t>> from_hex(std::string_view digits) {
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    bytes.reserve(digits.size() / 2);
    for (size_t i = 0; i < digits.size(); i += 2) {
        const auto high = digit_value(digits[i]);
        const auto low = digit_value(digits[i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<uint8_t>((*high << 4U) | *low));
    }
    return bytes;
}

std::optional<uint64_t> parse_number(std::string_view digits) {
    if (digits.empty() || digits.size() > MAX_NUMBER_DIGITS) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (const char c : digits) {
        const auto d = digit_value(c);
        if (!d) {
            return std::nullopt;
        }
        value = (value << 4U) | *d;
    }
    return value;
}

std::string le_hex(uint64_t value, size_t size) {
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) {
        b = static_cast<uint8_t>(value);
        value >>= 8U;
    }
    return to_hex(bytes);
}

std::optional<uint64_t> from_le_hex(std::string_view digits, size_t size) {
    const auto bytes = from_hex(digits);
    if (!bytes || bytes->size() != size) {
        return std::nullopt;
    }
    uint64_t value = 0;
    for (size_t i = size; i > 0; --i) {
        value = (value << 8U) | (*bytes)[i - 1];
    }
    return value;
}

} // namespace emu::gdb
