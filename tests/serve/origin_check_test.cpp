// Who may call the page's server on port 8080: the page itself by either loopback name; a foreign
// host name, a foreign origin, a POST that names no origin, or a request the browser marks as
// another site's are refused, with the reason.
#include "serve/origin_check.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr uint16_t PORT = 8080;

struct Row {
    const char* name;
    serve::Caller caller;
    std::string refusal; // empty: let in
};

class Callers : public testing::TestWithParam<Row> {};

TEST_P(Callers, AreLetInOrRefused) {
    EXPECT_EQ(serve::refusal(GetParam().caller, PORT), GetParam().refusal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Callers,
    testing::Values(
        Row{"PageLoad",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = {}},
            ""},
        Row{"PageLoadByName",
            {.method = "GET", .host = "localhost:8080", .origin = {}, .fetch_site = {}},
            ""},
        Row{"PagePost",
            {.method = "POST",
             .host = "127.0.0.1:8080",
             .origin = "http://127.0.0.1:8080",
             .fetch_site = {}},
            ""},
        Row{"PagePostByName",
            {.method = "POST",
             .host = "localhost:8080",
             .origin = "http://localhost:8080",
             .fetch_site = {}},
            ""},
        Row{"ForeignOriginPost",
            {.method = "POST",
             .host = "127.0.0.1:8080",
             .origin = "http://evil.example",
             .fetch_site = {}},
            "foreign origin 'http://evil.example'"},
        Row{"ForeignOriginEvents",
            {.method = "GET",
             .host = "127.0.0.1:8080",
             .origin = "http://evil.example",
             .fetch_site = {}},
            "foreign origin 'http://evil.example'"},
        Row{"OtherPortOrigin",
            {.method = "POST",
             .host = "127.0.0.1:8080",
             .origin = "http://127.0.0.1:8081",
             .fetch_site = {}},
            "foreign origin 'http://127.0.0.1:8081'"},
        Row{"HttpsOrigin",
            {.method = "POST",
             .host = "127.0.0.1:8080",
             .origin = "https://127.0.0.1:8080",
             .fetch_site = {}},
            "foreign origin 'https://127.0.0.1:8080'"},
        Row{"OriginWithAPath",
            {.method = "POST",
             .host = "127.0.0.1:8080",
             .origin = "http://127.0.0.1:8080/x",
             .fetch_site = {}},
            "foreign origin 'http://127.0.0.1:8080/x'"},
        Row{"NullOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "null", .fetch_site = {}},
            "foreign origin 'null'"},
        Row{"PostWithoutOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = {}},
            "POST without an origin"},
        Row{"ReboundName",
            {.method = "GET", .host = "evil.example:8080", .origin = {}, .fetch_site = {}},
            "foreign host 'evil.example:8080'"},
        Row{"HostWithoutPort",
            {.method = "GET", .host = "127.0.0.1", .origin = {}, .fetch_site = {}},
            "foreign host '127.0.0.1'"},
        Row{"NoHost",
            {.method = "GET", .host = {}, .origin = {}, .fetch_site = {}},
            "foreign host ''"},
        // A foreign page's frame or link to the events: a navigation, without an Origin.
        Row{"ForeignFrame",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = "cross-site"},
            "a request of another site (Sec-Fetch-Site 'cross-site')"},
        Row{"OtherPortsPage",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = "same-site"},
            "a request of another site (Sec-Fetch-Site 'same-site')"},
        Row{"ThePagesOwnFetch",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = "same-origin"},
            ""},
        Row{"TypedIntoTheAddressBar",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = {}, .fetch_site = "none"},
            ""}),
    support::RowName());

} // namespace
