// Numbers as the tools take them from a person.
//
// A whole number: 0xNN... in hex or plain decimal (a leading zero does not make it octal), at
// most `most`; nullopt for anything else.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tools {

[[nodiscard]] inline std::optional<uint32_t> hex_or_decimal(std::string_view text, uint32_t most) {
    constexpr int HEX = 16;
    constexpr int DECIMAL = 10;
    const bool hex = text.starts_with("0x") || text.starts_with("0X");
    const std::string_view digits = hex ? text.substr(2) : text;
    uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, hex ? HEX : DECIMAL);
    if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size() ||
        value > most) {
        return std::nullopt;
    }
    return value;
}

// A finite decimal number, the whole of `text`; nullopt for anything else.
[[nodiscard]] inline std::optional<double> finite_number(std::string_view text) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace tools
