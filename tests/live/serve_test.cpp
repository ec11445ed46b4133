// The page's server of both tools (--serve), through a real HTTP client: the page and its files,
// the stream of the run's events (calibration, bytes), the controls (pause holds virtual time,
// restart runs from reset), the motion from the page turning the command, and every caller and
// message that is refused, with the run going on after it; and a scenario's run served whole
// (--realtime 0), shown to a page after its end as its log holds it, and never steered.
#include "live_process.h"
#include "page_client.h"
#include "serve/page_files.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using live_test::event;
using live_test::EventStream;
using live_test::number_in;
using live_test::ServedTool;
using live_test::Tool;

constexpr int OK = 200;
constexpr int FORBIDDEN = 403;
constexpr int NOT_FOUND = 404;
constexpr int BAD_REQUEST = 400;
// Event times ("t") are compared against multiples of this, so they count nanoseconds of virtual
// time: 5'052.0 * MS is 5.052 s.
constexpr int64_t MS = 1'000'000;

// A page file as the repository holds it, or as the build generated it.
std::string source_of(std::string_view path) {
    // Opened in binary so that the text compares byte for byte with a served body. `path` brings
    // its own leading slash. A file in the repository's folder wins over a generated one of the
    // same name, and if neither opens the result is an empty string.
    std::ifstream in(std::string(PAGE_DIR) + std::string(path), std::ios::binary);
    if (!in) {
        in.open(std::string(GENERATED_PAGE_DIR) + std::string(path), std::ios::binary);
    }
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs ten times as fast as the wall clock, so that calibration takes half a second.
void ten_times(const ServedTool& tool) {
    // A failed ASSERT here leaves only this helper, not the test that called it: the test is
    // marked failed but carries on at the run's former speed.
    ASSERT_EQ(tool.post("/control", "action=speed&speed=10").status, OK);
}

// The run goes on after `before`: a later time comes on the stream, not paused.
void expect_run_goes_on(EventStream& events, const std::string& before) {
    // `before` has to be a time event taken earlier from the same stream. The comparison is
    // strict, so a run that stands still at the same time does not pass, even if it reports itself
    // as not paused.
    const std::string after = events.next([&before](const std::string& line) {
        return event("time", {R"("paused":false)"})(line) &&
               number_in(line, "t") > number_in(before, "t");
    });
    EXPECT_FALSE(after.empty());
}

// Holds no state: each test starts its own tool from the parameter, so a pause, a restart or a
// speed set by one test cannot reach another.
class Served : public testing::TestWithParam<Tool> {};

TEST_P(Served, ThePageAndItsFiles) {
    const ServedTool tool(GetParam());
    const auto page = tool.get("/");
    EXPECT_EQ(page.status, OK);
    EXPECT_EQ(page.body, source_of("/index.html"));
    // Walks the server's own table of files, so a file added there is checked without a change
    // here, provided its source lies in one of the two folders source_of() looks in.
    for (const serve::PageFile& file : serve::page_files()) {
        const auto answer = tool.get(std::string(file.path));
        EXPECT_EQ(answer.status, OK) << file.path;
        EXPECT_EQ(answer.type, file.type) << file.path;
        EXPECT_EQ(answer.body, source_of(file.path)) << file.path;
    }
}

TEST_P(Served, TheStreamShowsCalibrationThenTheBytes) {
    const ServedTool tool(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    // The edge sought lies in the first millisecond of virtual time, while the stream is opened
    // only after a POST. If the run is already past the edge, the stream must still show it to
    // this reader.
    const std::string high = events.next(event("pa8", {R"("level":1)"}));
    ASSERT_FALSE(high.empty());
    EXPECT_LT(number_in(high, "t"), MS);
    const std::string low = events.next(event("pa8", {R"("level":0)"}));
    ASSERT_FALSE(low.empty());
    // The low level marks the end of calibration; the window is 5051 to 5053 ms of virtual time,
    // whatever the speed.
    EXPECT_NEAR(static_cast<double>(number_in(low, "t")), 5'052.0 * MS, 1.0 * MS);
    const std::string byte = events.next(event("tx"));
    ASSERT_FALSE(byte.empty());
    EXPECT_GT(number_in(byte, "t"), number_in(low, "t"));
    // 0 is the neutral code, which a device at rest sends.
    EXPECT_EQ(number_in(byte, "byte"), 0);
}

TEST_P(Served, PauseHoldsVirtualTime) {
    const ServedTool tool(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    // Seeing the first edge proves that the run has started before it is paused.
    ASSERT_FALSE(events.next(event("pa8", {R"("level":1)"})).empty());
    ASSERT_EQ(tool.post("/control", "action=pause").status, OK);
    const std::string first = events.next(event("time", {R"("paused":true)"}));
    ASSERT_FALSE(first.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // 3 s of the run, were it going
    const std::string second = events.next(event("time", {R"("paused":true)"}));
    ASSERT_FALSE(second.empty());
    // Exact equality, with no tolerance: not even one nanosecond may pass between two time events
    // of a paused run.
    EXPECT_EQ(number_in(second, "t"), number_in(first, "t"));
    ASSERT_EQ(tool.post("/control", "action=resume").status, OK);
    const std::string going = events.next(event("time", {R"("paused":false)"}));
    ASSERT_FALSE(going.empty());
    // The first event after the resume may still carry the time of the pause, so the progress is
    // asked of the one after it.
    const std::string later = events.next(event("time"));
    EXPECT_GT(number_in(later, "t"), number_in(first, "t"));
}

TEST_P(Served, ATurnFromThePageSendsItsCommandAndATurnBackNeutral) {
    const ServedTool tool(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    // Waits for the end of calibration, so that the turn is measured against the rest band of a
    // still device and does not become part of that band.
    ASSERT_FALSE(events.next(event("pa8", {R"("level":0)"})).empty());
    ASSERT_EQ(tool.post("/motion", "x=0&y=0&z=100").status, OK);
    // The command comes some samples after the turn starts, as half the excess over the rest band
    // is added per sample. With an upper edge of 1, a rate of 100 gives 99, so steps of 49: 49,
    // 98, 147, and the threshold of 100 is passed on the third.
    const std::string plus = events.next(event("tx", {R"("byte":1)"}));
    ASSERT_FALSE(plus.empty());
    // A rate of 0 would not do: inside the rest band the accumulator holds its value and the
    // command would repeat. The opposite turn brings it down through the neutral range, and the
    // stream shows the neutral bytes sent on the way to the opposite command.
    ASSERT_EQ(tool.post("/motion", "x=0&y=0&z=-100").status, OK);
    const std::string back = events.next(event("tx", {R"("byte":0)"}));
    ASSERT_FALSE(back.empty());
    EXPECT_GT(number_in(back, "t"), number_in(plus, "t"));
}

TEST_P(Served, RestartRunsAgainFromReset) {
    const ServedTool tool(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    // Takes the first run's edge off the stream, so that the edge found after the restart can only
    // be the second run's.
    ASSERT_FALSE(events.next(event("pa8", {R"("level":1)"})).empty());
    ASSERT_FALSE(events.next(event("time")).empty());
    ASSERT_EQ(tool.post("/control", "action=restart").status, OK);
    // The order is part of the check: the first run's end, then the start of run 2, then its edge,
    // whose time below 1 ms shows that virtual time began again.
    ASSERT_FALSE(events.next(event("end")).empty());
    ASSERT_FALSE(events.next(event("run", {R"("number":2)"})).empty());
    const std::string high = events.next(event("pa8", {R"("level":1)"}));
    ASSERT_FALSE(high.empty());
    EXPECT_LT(number_in(high, "t"), MS);
}

INSTANTIATE_TEST_SUITE_P(Both, Served, testing::ValuesIn(live_test::tools()), support::RowName());

// The built-in scenario's run served whole (--realtime 0), shortened to 8 s, with its log.
class ServedScenario : public testing::TestWithParam<Tool> {
  protected:
    // The order of these three members matters: the log's path is made from the scratch folder and
    // the tool's arguments from that path. Destruction goes the other way, so the tool is gone
    // before its folder.
    live_test::Scratch scratch{"scenario"};
    std::string log = scratch.file("run.csv").string();
    ServedTool tool{GetParam(), "--realtime 0 --duration 8 --log " + log};
};

TEST_P(ServedScenario, APageAfterTheEndIsShownTheWholeRunAsItsLogHoldsIt) {
    {
        // This reader serves only to wait for the run's end; the block closes its stream before
        // the second page connects.
        EventStream first(tool.port());
        ASSERT_FALSE(first.next(event("end")).empty());
    }
    EventStream later(tool.port());
    ASSERT_FALSE(later.next(event("run", {R"("number":1)"})).empty());
    // Stopping at the end event as well keeps the loop below from waiting for a byte that will not
    // come.
    const auto byte_or_end = [](const std::string& line) {
        return event("tx")(line) || event("end")(line);
    };
    std::vector<int64_t> streamed;
    for (std::string line; event("tx")(line = later.next(byte_or_end));) {
        streamed.push_back(number_in(line, "byte"));
    }
    // The loop has consumed the end event, so this state is one sent after it.
    const std::string state = later.next(event("time"));
    EXPECT_NE(state.find(R"("steered":false)"), std::string::npos) << state;
    // The tool goes on serving after the run's end, so it has to be told to stop. The log is read
    // only once the process has exited, when nothing more can be written to it; the expected exit
    // status is 128 + 15 = 143.
    tool.process().signal(SIGTERM);
    EXPECT_EQ(tool.process().wait(), 128 + SIGTERM) << tool.process().err();
    std::ifstream in(log);
    const auto logged = live_test::tx_bytes({std::istreambuf_iterator<char>(in), {}});
    // Without this, an empty log and a stream without bytes would compare equal and pass.
    ASSERT_FALSE(logged.empty());
    EXPECT_EQ(streamed, std::vector<int64_t>(logged.begin(), logged.end()));
}

TEST_P(ServedScenario, RefusesToBeSteeredAndStillChecksItsCallers) {
    constexpr int CONFLICT = 409;
    for (const auto& [path, body] :
         {std::pair{"/control", "action=pause"}, std::pair{"/motion", "x=0&y=0&z=100"}}) {
        const auto answer = tool.post(path, body);
        EXPECT_EQ(answer.status, CONFLICT) << path;
        EXPECT_EQ(answer.body, "the run follows its scenario: there is nothing to steer\n");
    }
    // 403 and not 409: the caller is checked before the request is turned down for having nothing
    // to steer.
    EXPECT_EQ(tool.post("/control", "action=pause", {{{"Origin", "http://evil.example"}}}).status,
              FORBIDDEN);
    EXPECT_EQ(tool.raw_status("/../CMakeLists.txt"), NOT_FOUND);
}

INSTANTIATE_TEST_SUITE_P(Both, ServedScenario, testing::ValuesIn(live_test::tools()),
                         support::RowName());

struct PathRow {
    const char* name;
    const char* target;
};

class PathOutsideThePage : public testing::TestWithParam<std::tuple<Tool, PathRow>> {};

TEST_P(PathOutsideThePage, IsNotFound) {
    const ServedTool tool(std::get<0>(GetParam()));
    // The rows mean something only if the target reaches the server spelled as it is here, with
    // its dots and escapes unresolved.
    EXPECT_EQ(tool.raw_status(std::get<1>(GetParam()).target), NOT_FOUND);
}

// %2e is a dot, %2f a slash and %5c a backslash. %252e becomes %2e when decoded once and a dot
// only when decoded twice. The last two rows climb nowhere: they name real-looking paths that are
// not in the page's table.
INSTANTIATE_TEST_SUITE_P(
    Both, PathOutsideThePage,
    testing::Combine(testing::ValuesIn(live_test::tools()),
                     testing::Values(PathRow{"Parent", "/../CMakeLists.txt"},
                                     PathRow{"ParentOfAFile", "/page.js/../../CMakeLists.txt"},
                                     PathRow{"EncodedDots", "/%2e%2e/CMakeLists.txt"},
                                     PathRow{"EncodedUpperCase", "/%2E%2E/%2E%2E/etc/passwd"},
                                     PathRow{"EncodedSlash", "/..%2fCMakeLists.txt"},
                                     PathRow{"HalfEncoded", "/.%2e/CMakeLists.txt"},
                                     PathRow{"DoublyEncoded", "/%252e%252e/CMakeLists.txt"},
                                     PathRow{"Backslash", "/..%5cCMakeLists.txt"},
                                     PathRow{"AbsolutePath", "/etc/passwd"},
                                     PathRow{"TheSourceFolder", "/tools/page/index.html"})),
    support::RowName());

class UnboundedBody : public testing::TestWithParam<Tool> {};

// A chunked POST that never ends (its body could be any length): refused at once, unread, and
// the run goes on.
TEST_P(UnboundedBody, IsRefusedBeforeItIsRead) {
    ServedTool tool(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    const std::string before = events.next(event("time"));
    // The size is hexadecimal: 1000 is 4096 bytes, matching the 0x1000 letters. No chunk of size 0
    // follows, which is what would end the body.
    const std::string chunk = "1000\r\n" + std::string(0x1000, 'a') + "\r\n";
    // The page's own origin is sent so that the refusal can only be for the missing length (411),
    // not for the caller.
    EXPECT_EQ(tool.raw_request_status("POST /control HTTP/1.1\r\nOrigin: " + tool.origin() +
                                          "\r\nTransfer-Encoding: chunked",
                                      chunk),
              411);
    expect_run_goes_on(events, before);
}

INSTANTIATE_TEST_SUITE_P(Both, UnboundedBody, testing::ValuesIn(live_test::tools()),
                         support::RowName());

// A request refused for who sends it (another origin, no origin, a rebound host name) or for what
// it says: answered with the reason, which the tool says too, and the run goes on.
struct RefusedRow {
    const char* name;
    bool post;
    const char* path;
    const char* body;
    // An empty set of headers is not the same as none: it sends the POST with no origin at all,
    // which is a refusal of its own.
    std::optional<live_test::Headers> headers; // none: the page's own origin
    int status;
    const char* reason;
};

class RefusedRequest : public testing::TestWithParam<std::tuple<Tool, RefusedRow>> {};

TEST_P(RefusedRequest, IsAnsweredWithItsReasonAndTheRunGoesOn) {
    ServedTool tool(std::get<0>(GetParam()));
    const RefusedRow& row = std::get<1>(GetParam());
    ten_times(tool);
    EventStream events(tool.port());
    const std::string before = events.next(event("time"));
    const auto answer = row.post ? tool.post(row.path, row.body, row.headers)
                                 : tool.get(row.path, row.headers.value_or(live_test::Headers{}));
    EXPECT_EQ(answer.status, row.status);
    EXPECT_NE(answer.body.find(row.reason), std::string::npos) << answer.body;
    // The same reason is looked for in the tool's own output, after the path: for example
    // "/control: unknown field 'then'".
    const std::string said = tool.process().after("refused ");
    EXPECT_NE(said.find(std::string(row.path) + ": " + row.reason), std::string::npos) << said;
    expect_run_goes_on(events, before);
}

// MotionFromAForeignOrigin carries a body that /motion would not accept, yet expects the origin's
// reason, so the caller is judged before the fields. In EncodedGarbage, %1b%5b decodes to an
// escape character and '[', and the reason must show the escape as the four characters \x1B, so
// that no raw control sequence reaches a terminal.
INSTANTIATE_TEST_SUITE_P(
    Both, RefusedRequest,
    testing::Combine(
        testing::ValuesIn(live_test::tools()),
        testing::Values(
            RefusedRow{"ControlFromAForeignOrigin", true, "/control", "action=pause",
                       live_test::Headers{{"Origin", "http://evil.example"}}, FORBIDDEN,
                       "foreign origin 'http://evil.example'"},
            RefusedRow{"MotionFromAForeignOrigin", true, "/motion", "action=pause",
                       live_test::Headers{{"Origin", "http://127.0.0.1:1"}}, FORBIDDEN,
                       "foreign origin 'http://127.0.0.1:1'"},
            RefusedRow{"ControlWithoutAnOrigin", true, "/control", "action=pause",
                       live_test::Headers{}, FORBIDDEN, "POST without an origin"},
            RefusedRow{"EventsFromAForeignOrigin", false, "/events", "",
                       live_test::Headers{{"Origin", "http://evil.example"}}, FORBIDDEN,
                       "foreign origin 'http://evil.example'"},
            RefusedRow{"PageByAReboundName", false, "/", "",
                       live_test::Headers{{"Host", "evil.example"}}, FORBIDDEN,
                       "foreign host 'evil.example'"},
            RefusedRow{"UnknownField",
                       true,
                       "/control",
                       "action=pause&then=resume",
                       {},
                       BAD_REQUEST,
                       "unknown field 'then'"},
            RefusedRow{"UnknownAction", true, "/control", "action=halt", std::nullopt, BAD_REQUEST,
                       "action: not pause, resume, restart or speed: 'halt'"},
            RefusedRow{"NotANumber", true, "/motion", "x=NaN&y=0&z=0", std::nullopt, BAD_REQUEST,
                       "x: not a finite number: 'NaN'"},
            RefusedRow{"TooFast", true, "/motion", "x=0&y=2500&z=0", std::nullopt, BAD_REQUEST,
                       "y: out of range: '2500'"},
            RefusedRow{"EncodedGarbage", true, "/motion", "x=0&y=0&z=%1b%5b2J", std::nullopt,
                       BAD_REQUEST, "z: not a finite number: '\\x1B[2J'"})),
    support::RowName());

} // namespace
