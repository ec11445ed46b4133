/*
 * Opens the loopback listener with a backlog of eight and turns a std::system_error from it into a
 * WriteError with the address and cause.
 */
#include "tools/live_listener.h"

#include "tools/errors.h"

#include <string>
#include <system_error>

namespace tools {
namespace {

constexpr int BACKLOG = 8;

} // namespace

net::LoopbackListener listen_for_live_line(uint16_t port) {
    try {
        return {port, BACKLOG};
    } catch (const std::system_error& error) {
        throw WriteError("cannot listen on 127.0.0.1:" + std::to_string(port) + ": " +
                         error.what());
    }
}

} // namespace tools
