// Images without an ELF file's sections and symbols: an Intel HEX file (data, extended segment
// and linear address, start address and end records), or a raw binary loaded at one address.
// Each run of consecutive bytes becomes a segment, loaded where it lies; every byte must lie in
// `memory`, and none may be given twice. A fault throws Error, a HEX file's with its line number
// and an excerpt.
#pragma once

#include "elf/image.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <span>
#include <string>

namespace elf {

// Limits that keep a huge or endless file from being read for ever.
inline constexpr std::uintmax_t MAX_RAW_IMAGE_BYTES = 16U << 20U;
inline constexpr std::size_t MAX_HEX_LINE = 600; // a record of 255 data bytes is 521

Image parse_intel_hex(std::istream& in, const std::string& name, std::span<const Region> memory);
Image read_intel_hex(const std::filesystem::path& path, std::span<const Region> memory);
Image read_binary(const std::filesystem::path& path, uint32_t address,
                  std::span<const Region> memory);

} // namespace elf
