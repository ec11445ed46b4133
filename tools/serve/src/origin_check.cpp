#include "serve/origin_check.h"

#include "devices/quoted.h"

namespace serve {
namespace {

bool own_host(std::string_view host, uint16_t port) {
    const std::string suffix = ":" + std::to_string(port);
    return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

} // namespace

std::string refusal(const Caller& caller, uint16_t port) {
    if (!caller.host || !own_host(*caller.host, port)) {
        return "foreign host " + devices::quoted(caller.host.value_or(""));
    }
    if (caller.fetch_site && *caller.fetch_site != "same-origin" && *caller.fetch_site != "none") {
        return "a request of another site (Sec-Fetch-Site " + devices::quoted(*caller.fetch_site) +
               ")";
    }
    if (caller.origin) {
        constexpr std::string_view HTTP = "http://";
        if (!caller.origin->starts_with(HTTP) ||
            !own_host(caller.origin->substr(HTTP.size()), port)) {
            return "foreign origin " + devices::quoted(*caller.origin);
        }
        return {};
    }
    if (caller.method != "GET" && caller.method != "HEAD") {
        return std::string(caller.method) + " without an origin";
    }
    return {};
}

} // namespace serve
