// Who may call the page's server on port 8080: the page itself by either loopback name; a foreign
// host name, a foreign origin, or a POST that names no origin are refused, with the reason.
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
        Row{"PageLoad", {.method = "GET", .host = "127.0.0.1:8080", .origin = {}}, ""},
        Row{"PageLoadByName", {.method = "GET", .host = "localhost:8080", .origin = {}}, ""},
        Row{"PagePost",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "http://127.0.0.1:8080"},
            ""},
        Row{"PagePostByName",
            {.method = "POST", .host = "localhost:8080", .origin = "http://localhost:8080"},
            ""},
        Row{"ForeignOriginPost",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "http://evil.example"},
            "foreign origin 'http://evil.example'"},
        Row{"ForeignOriginEvents",
            {.method = "GET", .host = "127.0.0.1:8080", .origin = "http://evil.example"},
            "foreign origin 'http://evil.example'"},
        Row{"OtherPortOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "http://127.0.0.1:8081"},
            "foreign origin 'http://127.0.0.1:8081'"},
        Row{"HttpsOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "https://127.0.0.1:8080"},
            "foreign origin 'https://127.0.0.1:8080'"},
        Row{"OriginWithAPath",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "http://127.0.0.1:8080/x"},
            "foreign origin 'http://127.0.0.1:8080/x'"},
        Row{"NullOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = "null"},
            "foreign origin 'null'"},
        Row{"PostWithoutOrigin",
            {.method = "POST", .host = "127.0.0.1:8080", .origin = {}},
            "POST without an origin"},
        Row{"ReboundName",
            {.method = "GET", .host = "evil.example:8080", .origin = {}},
            "foreign host 'evil.example:8080'"},
        Row{"HostWithoutPort",
            {.method = "GET", .host = "127.0.0.1", .origin = {}},
            "foreign host '127.0.0.1'"},
        Row{"NoHost", {.method = "GET", .host = {}, .origin = {}}, "foreign host ''"}),
    support::RowName());

} // namespace
