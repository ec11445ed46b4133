// The expectation file (--expect FILE): one expectation a line; `#` starts a comment, blank
// lines are skipped. Times are in s or ms (`5 s`, `38 ms`; in a range the unit may come once,
// after its end); a code is its name (MOV_FB_PLUS) or its byte (0x01, 1).
//
//   pa8 rises|falls between A and B s    PA8 changes so within the span
//   bytes from A to B s are CODE          every byte sent within [A, B) is CODE, and one is
//   bytes are commands                    no byte other than 0x00-0x04
//   period P ms within T ms               every byte comes P +- T after the one before
//   no halt                               the firmware does not stop for good
//   halt in FUNCTION                      it does, in FUNCTION
//   sensor PHRASE                         the summary's sensor line starts with PHRASE
//                                         ("identified and configured", "never answered")
//   movFB|movLR ends between A and B      the accumulator at the last byte, A to B
#pragma once

#include "tools/expectation.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <vector>

namespace tools {

// At most this many lines, each at most this long, so that a huge file is refused early.
inline constexpr std::size_t MAX_EXPECTATION_LINES = 10'000;
inline constexpr std::size_t MAX_EXPECTATION_LINE = 4096;
inline constexpr std::uintmax_t MAX_EXPECTATION_BYTES = 1U << 20U;

// InputError "NAME: line N: why: 'excerpt'" for a line that is no expectation, or a file with
// none.
std::vector<Expectation> parse_expectations(std::istream& in, const std::string& name);
// The same from a file; InputError when it cannot be read.
std::vector<Expectation> read_expectations(const std::filesystem::path& file);

} // namespace tools
