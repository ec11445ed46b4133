// The run's events as the page reads them: one JSON object a line, each with its time; a string
// the firmware names (a halt's place, a reset's cause) escaped so that it stays one JSON string.
#include "serve/event_feed.h"
#include "serve/event_json.h"
#include "support/row_name.h"
#include "tools/json_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<std::string> lines_of(serve::EventFeed& feed) {
    return feed.read(0, std::chrono::milliseconds(0)).lines;
}

TEST(EventJson, EachEventIsOneObjectWithItsTime) {
    serve::EventFeed feed;
    serve::EventJson json(feed);
    json.pa8(40'000, true);
    json.band(5'052'000'000, {.min_z = -1, .max_z = 2, .min_y = -3, .max_y = 4});
    json.variables(5'063'000'000, {.gx = 0.5F,
                                   .gy = std::numeric_limits<float>::quiet_NaN(),
                                   .gz = -120.25F,
                                   .newzval = -110,
                                   .newyval = 0,
                                   .movFB = 101,
                                   .movLR = -7,
                                   .BV = 1});
    json.tx(5'063'000'000, 0x01, 104'166'667);
    json.end(20'000'000'000);
    const std::string variables =
        R"({"event":"variables","t":5063000000,"gx":0.5,"gy":null,"gz":-120.25,)"
        R"("newzval":-110,"newyval":0,"movFB":101,"movLR":-7,"BV":1})";
    EXPECT_EQ(lines_of(feed),
              (std::vector<std::string>{
                  R"({"event":"pa8","t":40000,"level":1})",
                  R"({"event":"band","t":5052000000,"min_z":-1,"max_z":2,"min_y":-3,"max_y":4})",
                  variables, R"({"event":"tx","t":5063000000,"byte":1})",
                  R"({"event":"end","t":20000000000})"}));
}

struct StringRow {
    const char* name;
    std::string text;
    std::string json;
};

class JsonString : public testing::TestWithParam<StringRow> {};

TEST_P(JsonString, StaysOneString) {
    EXPECT_EQ(tools::json_string(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(Table, JsonString,
                         testing::Values(StringRow{"Plain", "Error_Handler", R"("Error_Handler")"},
                                         StringRow{"Quote", "a\"b", R"("a\"b")"},
                                         StringRow{"Backslash", "a\\b", R"("a\\b")"},
                                         StringRow{"ControlBytes", std::string("a\nb\x01", 4),
                                                   R"("a\u000ab\u0001")"}),
                         support::RowName());

TEST(EventFeed, AReaderThatFellBehindSkipsToTheOldestKept) {
    serve::EventFeed feed;
    for (std::size_t n = 0; n < serve::EventFeed::KEPT + 2; ++n) {
        feed.push(std::to_string(n));
    }
    const auto batch = feed.read(0, std::chrono::milliseconds(0));
    ASSERT_EQ(batch.lines.size(), serve::EventFeed::KEPT);
    EXPECT_EQ(batch.lines.front(), "2");
    EXPECT_EQ(batch.next, serve::EventFeed::KEPT + 2);
}

TEST(EventFeed, AReaderReadsOnToTheEndOfTheRunBefore) {
    serve::EventFeed feed;
    feed.push("first run");
    const auto before = feed.read(feed.start(), std::chrono::milliseconds(0));
    feed.push("its end");
    feed.restart();
    feed.push("second run");
    EXPECT_EQ(feed.read(before.next, std::chrono::milliseconds(0)).lines,
              (std::vector<std::string>{"its end", "second run"}));
}

TEST(EventFeed, ANewReaderStartsAtTheRunUnderWay) {
    serve::EventFeed feed;
    feed.push("first run");
    feed.restart();
    feed.push("second run");
    EXPECT_EQ(feed.read(feed.start(), std::chrono::milliseconds(0)).lines,
              std::vector<std::string>{"second run"});
}

} // namespace
