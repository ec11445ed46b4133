#include <devices/quoted.h>

#include <array>

namespace devices {
namespace {

constexpr char FIRST_PRINTABLE = 0x20;
constexpr char LAST_PRINTABLE = 0x7E;
constexpr std::array<char, 16> HEX_DIGITS{'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};

void append_escaped(std::string& out, char ch) {
    if (ch >= FIRST_PRINTABLE && ch <= LAST_PRINTABLE && ch != '\\') {
        out += ch;
        return;
    }
    const auto byte = static_cast<unsigned char>(ch);
    out += "\\x";
    out += HEX_DIGITS.at(byte >> 4U);
    out += HEX_DIGITS.at(byte & 0xFU);
}

} // namespace

std::string quoted(std::string_view text) {
    std::string out = "'";
    for (const char ch : text.substr(0, QUOTED_MAX_CHARS)) {
        append_escaped(out, ch);
    }
    out += text.size() > QUOTED_MAX_CHARS ? "...'" : "'";
    return out;
}

} // namespace devices
