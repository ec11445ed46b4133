// The page's HTTP server module (see http.h), loaded only when a tool serves the page: from beside
// the running executable (the folder of /proc/self/exe), where the build puts it. It stays
// loaded for the rest of the process.
#pragma once

#include "serve/http.h"

#include <memory>

namespace serve {

// A server of the module's on `routes`; WriteError naming the module and why when the module is
// missing, does not load, or was built from another version of http.h.
std::unique_ptr<http::Server> make_http_server(http::Routes routes, const http::Limits& limits);

} // namespace serve
