// The hex forms of the remote protocol: bytes as pairs of digits, numbers as big-endian digits.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace emu::gdb {

std::string to_hex(std::span<const uint8_t> bytes);
std::string to_hex(std::string_view text);
// nullopt for an odd length or a character that is not a hex digit.
std::optional<std::vector<uint8_t>> from_hex(std::string_view digits);
// A number of at most 16 digits; nullopt for none, too many or a non-digit.
std::optional<uint64_t> parse_number(std::string_view digits);
// The `size` low bytes of `value`, least significant first, as hex (a register's wire form).
std::string le_hex(uint64_t value, size_t size);
// The reverse of le_hex; nullopt unless `digits` holds exactly `size` bytes.
std::optional<uint64_t> from_le_hex(std::string_view digits, size_t size);

} // namespace emu::gdb
