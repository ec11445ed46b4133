// How a message shows a piece of outside input: in quotes, at most a short excerpt, with every
// byte that is not printable ASCII escaped, so that a huge or binary input cannot flood or
// garble the terminal that shows the message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace devices {

inline constexpr std::size_t QUOTED_MAX_CHARS = 40;

// 'text', or 'first 40 characters...' when longer; bytes outside 0x20..0x7E as \xNN.
std::string quoted(std::string_view text);

} // namespace devices
