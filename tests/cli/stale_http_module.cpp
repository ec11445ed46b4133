// A page's server module as a build from another version of serve/http.h leaves it beside the
// tools: the same name, another interface version. A tool must refuse it before it makes anything
// with it, so it makes nothing.
#include "serve/http.h"

extern "C" [[gnu::visibility("default")]] const serve::http::Module SERVE_HTTP_MODULE{
    .version = serve::http::INTERFACE_VERSION + 1, .make = nullptr};
