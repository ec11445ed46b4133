// Who may talk to the page's server: only the page itself, as the browser names it. Every
// request must be addressed to the server by its loopback name (Host 127.0.0.1:PORT or
// localhost:PORT, so that a foreign site's name rebound to 127.0.0.1 gets nothing); an Origin
// given must be the page's own (http://127.0.0.1:PORT or http://localhost:PORT); a POST must
// give it, since a browser always does and a foreign page could otherwise steer the run. A
// request the browser marks as another site's (Sec-Fetch-Site: cross-site or same-site, as a
// foreign page's frame or link is, which carries no Origin) is refused too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace serve {

struct Caller {
    std::string_view method;
    std::optional<std::string_view> host;
    std::optional<std::string_view> origin;
    std::optional<std::string_view> fetch_site; // Sec-Fetch-Site, where the browser sends it
};

// Why `caller` is refused by the server on `port`; empty when it is let in.
std::string refusal(const Caller& caller, uint16_t port);

} // namespace serve
