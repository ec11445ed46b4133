/*
 * Reads images that are bare bytes, from Intel HEX text or a raw binary, and hands them to
 * Image::of_segments as segments. A HEX file goes line by line through record_bytes, which decodes
 * and checks a record, and take_record, which applies it to a HexState and a Placed. Placed holds
 * the bytes by address, so records may come in any order, and joins them into segments once the
 * end record has been seen. A raw binary skips all that and becomes one segment at the given
 * address.
 */
#include "elf/raw_image.h"

#include "address_text.h"
#include "devices/quoted.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace elf {
namespace {

constexpr unsigned DATA = 0x00;
constexpr unsigned END = 0x01;
constexpr unsigned SEGMENT_ADDRESS = 0x02;
constexpr unsigned START_SEGMENT = 0x03;
constexpr unsigned LINEAR_ADDRESS = 0x04;
constexpr unsigned START_LINEAR = 0x05;
constexpr unsigned HEADER_BYTES = 4; // count, address (2), type
// How far an address record's 16-bit value is shifted to make the base: a segment value of 0x1000
// gives 0x10000, a linear value of 0x0800 gives 0x08000000.
constexpr unsigned SEGMENT_SHIFT = 4;
constexpr unsigned LINEAR_SHIFT = 16;

// Takes either case, high digit first, so "A5" gives 0xA5; any other character gives nullopt.
std::optional<uint8_t> hex_byte(std::string_view two) {
    uint8_t value = 0;
    for (const char c : two) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = static_cast<uint8_t>((static_cast<unsigned>(value) << 4U) |
                                     static_cast<unsigned>(digit));
    }
    return value;
}

// The record of one line: its bytes after the colon, checked for length and checksum.
std::vector<uint8_t> record_bytes(std::string_view line, std::string& why) {
    if (line.empty() || line.front() != ':') {
        why = "a record starts with ':'";
        return {};
    }
    const std::string_view digits = line.substr(1);
    // Refusing an odd number of digits here means each step of the loop below takes exactly two.
    if (digits.size() % 2 != 0 || digits.size() < std::size_t{2} * (HEADER_BYTES + 1)) {
        why = "not a whole record";
        return {};
    }
    std::vector<uint8_t> bytes;
    uint8_t sum = 0;
    for (std::size_t at = 0; at < digits.size(); at += 2) {
        const auto byte = hex_byte(digits.substr(at, 2));
        if (!byte) {
            why = "not hexadecimal";
            return {};
        }
        bytes.push_back(*byte);
        sum = static_cast<uint8_t>(sum + *byte);
    }
    // The first byte counts only the data, so the header and the checksum are added. In
    // :00000001FF the count is 0 and the record has 5 bytes.
    if (bytes.size() != HEADER_BYTES + 1U + bytes[0]) {
        why = "its count says " + std::to_string(bytes[0]) + " data bytes";
        return {};
    }
    // The checksum byte makes the sum of all bytes zero modulo 256: in :00000001FF, 0x01 + 0xFF is
    // 0x100, which leaves 0 in a uint8_t.
    if (sum != 0) {
        why = "bad checksum";
        return {};
    }
    return bytes;
}

// The bytes given so far, by address, as runs of consecutive bytes become segments.
class Placed {
  public:
    explicit Placed(std::span<const Region> memory) : memory_(memory) {}

    // False when a byte lies outside memory or was given before: `why` says which.
    bool put(uint64_t address, std::span<const uint8_t> data, std::string& why) {
        for (std::size_t i = 0; i < data.size(); ++i) {
            const uint64_t at = address + i;
            // Has to come before the cast to 32 bits. A record near the top of the address space
            // can run past 0xFFFFFFFF, and the cast would bring it round to a low address.
            if (!in_memory(at)) {
                why = "a byte at " + hex(at) + " lies outside memory";
                return false;
            }
            if (!bytes_.emplace(static_cast<uint32_t>(at), data[i]).second) {
                why = "the byte at " + hex(at) + " is given twice";
                return false;
            }
        }
        return true;
    }
    [[nodiscard]] std::vector<Segment> segments() const {
        std::vector<Segment> runs;
        // The map yields addresses in ascending order, so a byte either extends the last run or
        // starts a new one. Records for 0x100 to 0x10F and 0x110 to 0x11F become one segment,
        // while a gap of a single byte makes two.
        for (const auto& [address, byte] : bytes_) {
            if (runs.empty() ||
                uint64_t{runs.back().load_address} + runs.back().bytes.size() != address) {
                runs.push_back({address, address, {}, 0});
            }
            runs.back().bytes.push_back(byte);
        }
        return runs;
    }

  private:
    [[nodiscard]] bool in_memory(uint64_t address) const {
        return std::any_of(memory_.begin(), memory_.end(), [address](const Region& region) {
            return address >= region.base && address < uint64_t{region.base} + region.size;
        });
    }

    std::span<const Region> memory_;
    std::map<uint32_t, uint8_t> bytes_;
};

// One record's effect: data placed, the base address changed, or the end. False with `why` when
// the record is not one a file may hold.
struct HexState {
    // Added to the offset of each data record until another address record replaces it; zero at
    // the start, for files that have none.
    uint64_t base = 0;
    bool ended = false;
};

// Relies on record_bytes having checked r: the header is there, and count data bytes and a
// checksum follow it.
bool take_record(const std::vector<uint8_t>& r, HexState& state, Placed& placed, std::string& why) {
    const unsigned count = r[0];
    const unsigned offset = (unsigned{r[1]} << 8U) | r[2];
    const unsigned type = r[3];
    // Leaves the checksum out, as count covers the data alone.
    const std::span<const uint8_t> data(r.data() + HEADER_BYTES, count);
    switch (type) {
    case DATA:
        return placed.put(state.base + offset, data, why);
    case END:
        state.ended = true;
        return true;
    case SEGMENT_ADDRESS:
    case LINEAR_ADDRESS:
        if (count != 2) {
            why = "an address record holds 2 bytes";
            return false;
        }
        // Data bytes 08 00 in a linear record make the base 0x08000000, so a data record at offset
        // 0x0010 then lands at 0x08000010.
        state.base = ((uint64_t{data[0]} << 8U) | data[1])
                     << (type == LINEAR_ADDRESS ? LINEAR_SHIFT : SEGMENT_SHIFT);
        return true;
    case START_SEGMENT:
    case START_LINEAR: // the core starts from the vector table, whatever the file says
        if (count != 4) {
            why = "a start address record holds 4 bytes";
            return false;
        }
        return true;
    default:
        why = "unknown record type " + std::to_string(type);
        return false;
    }
}

} // namespace

Image parse_intel_hex(std::istream& in, const std::string& name, std::span<const Region> memory) {
    Placed placed(memory);
    HexState state;
    std::string line;
    unsigned number = 0;
    // Does not return. It holds line and number by reference, so each message shows the line being
    // read at that moment.
    const auto refuse = [&](const std::string& why) {
        throw Error(name + ": line " + std::to_string(number) + ": " + why + ": " +
                    devices::quoted(line));
    };
    while (std::getline(in, line)) {
        ++number;
        // Files with CRLF line ends leave a carriage return that would otherwise be taken for a
        // digit.
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        if (line.size() > MAX_HEX_LINE) {
            refuse("line longer than a record");
        }
        // Blank lines are counted but otherwise ignored, even after the end record, because this
        // test comes before the one below.
        if (line.empty()) {
            continue;
        }
        if (state.ended) {
            refuse("a record after the end record");
        }
        std::string why;
        const std::vector<uint8_t> record = record_bytes(line, why);
        if (record.empty() || !take_record(record, state, placed, why)) {
            refuse(why);
        }
    }
    // Without this, a file cut off between two records would pass for a whole one.
    if (!state.ended) {
        throw Error(name + ": no end record (:00000001FF)");
    }
    return Image::of_segments(placed.segments(), memory, name);
}

Image read_intel_hex(const std::filesystem::path& path, std::span<const Region> memory) {
    std::error_code error;
    // The size is looked at first, so that a file that is too large is refused without being read.
    if (std::filesystem::file_size(path, error) > MAX_RAW_IMAGE_BYTES) {
        throw Error(path.string() + ": larger than an image may be");
    }
    std::ifstream in(path);
    if (!in) {
        throw Error("cannot read " + path.string());
    }
    return parse_intel_hex(in, path.string(), memory);
}

Image read_binary(const std::filesystem::path& path, uint32_t address,
                  std::span<const Region> memory) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > MAX_RAW_IMAGE_BYTES) {
        throw Error(error ? "cannot read " + path.string()
                          : path.string() + ": larger than an image may be");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw Error("cannot read " + path.string());
    }
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
    std::vector<Segment> segments;
    // An empty file gives no segment, which of_segments reports as nothing to load. It also checks
    // that the bytes fit in memory.
    if (!bytes.empty()) {
        segments.push_back({address, address, std::move(bytes), 0});
    }
    return Image::of_segments(std::move(segments), memory, path.string());
}

} // namespace elf
