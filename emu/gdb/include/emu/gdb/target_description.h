// The registers the server offers, in the numbering of the p, P, g and G packets, and the
// target description that names them to the debugger: an M-profile core (r0-r12, sp, lr, pc,
// xpsr), its system registers (msp, psp, primask, basepri, faultmask, control) and the FPU
// (d0-d15 and fpscr; gdb derives s0-s31 from the d registers).
#pragma once

#include <cstddef>
#include <string_view>

namespace emu::gdb {

namespace reg {
inline constexpr int R0 = 0; // r0-r12 follow
inline constexpr int SP = 13;
inline constexpr int LR = 14;
inline constexpr int PC = 15;
inline constexpr int XPSR = 16;
inline constexpr int MSP = 17;
inline constexpr int PSP = 18;
inline constexpr int PRIMASK = 19;
inline constexpr int BASEPRI = 20;
inline constexpr int FAULTMASK = 21;
inline constexpr int CONTROL = 22;
inline constexpr int D0 = 23; // d0-d15 follow, each 8 bytes: s(2n) in the low word
inline constexpr int FPSCR = 39;
inline constexpr int COUNT = 40;
} // namespace reg

// The size in bytes of register `number` (0 for one that does not exist).
size_t register_size(int number);
// The description served as qXfer:features:read:target.xml.
std::string_view target_xml();

} // namespace emu::gdb
