// The listening socket of a live line (the radio line on TCP, the motion producer's port), on
// 127.0.0.1 only: WriteError naming the port when it cannot be had.
#pragma once

#include "net/loopback_listener.h"

#include <cstdint>

namespace tools {

net::LoopbackListener listen_for_live_line(uint16_t port);

} // namespace tools
