// The kinds of expectation an expectation file may state (see expectation_file.h).
#pragma once

#include "tools/expectation.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tools::checks {

// "0x01 MOV_FB_PLUS", as the verdict names a byte.
std::string byte_text(uint8_t byte);
// "5.063436 s".
std::string time_text(trace::Nanoseconds time);

std::unique_ptr<Check> pa8_edge(bool level, trace::Nanoseconds from, trace::Nanoseconds to);
std::unique_ptr<Check> bytes_are(trace::Nanoseconds from, trace::Nanoseconds to, uint8_t byte);
std::unique_ptr<Check> bytes_are_commands();
std::unique_ptr<Check> period(trace::Nanoseconds period, trace::Nanoseconds within);
std::unique_ptr<Check> no_halt();
std::unique_ptr<Check> halt_in(std::string function);
std::unique_ptr<Check> sensor(std::string phrase);
// `front_back`: movFB, else movLR.
std::unique_ptr<Check> accumulator_ends(bool front_back, int low, int high);

} // namespace tools::checks
