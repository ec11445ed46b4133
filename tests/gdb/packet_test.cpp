// The remote protocol's framing: checksums, the escapes of binary data, acknowledgements, the
// halt request, and packets that are damaged or too long.
#include "emu/gdb/packet.h"

#include "support/row_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using emu::gdb::frame;
using emu::gdb::PacketReader;
using Kind = PacketReader::Kind;

std::vector<PacketReader::Event> read_all(std::string_view bytes, size_t limit = 64) {
    PacketReader reader(limit);
    std::vector<PacketReader::Event> events;
    for (const char c : bytes) {
        if (auto e = reader.push(c)) {
            events.push_back(std::move(*e));
        }
    }
    return events;
}

TEST(Framing, ChecksumIsTheByteSumInTwoHexDigits) {
    EXPECT_EQ(frame("OK"), "$OK#9a");   // 0x4f + 0x4b
    EXPECT_EQ(frame(""), "$#00");       // the empty reply: not supported
    EXPECT_EQ(frame("S05"), "$S05#b8"); // 0x53 + 0x30 + 0x35
}

TEST(Framing, EscapesTheFourSpecialBytes) {
    EXPECT_EQ(frame("a#$}*b").substr(0, 10), "$a}\x03}\x04}]}\x0a");
}

TEST(Framing, EveryByteValueSurvivesFramingAndReading) {
    std::string payload;
    for (int b = 0; b < 256; ++b) {
        payload += static_cast<char>(b);
    }
    const auto events = read_all(frame(payload), payload.size());
    ASSERT_EQ(events.size(), 1U);
    EXPECT_EQ(events[0].kind, Kind::Packet);
    EXPECT_EQ(events[0].payload, payload);
}

struct ReaderCase {
    const char* name;
    std::string input;
    std::vector<Kind> kinds;
    std::vector<std::string> payloads; // of the Packet events, in order
};

const ReaderCase READER_CASES[] = {
    {"good_packet", "$OK#9a", {Kind::Packet}, {"OK"}},
    {"upper_case_checksum", "$m0,4#FD", {Kind::Packet}, {"m0,4"}},
    {"bad_checksum", "$OK#9b", {Kind::BadChecksum}, {}},
    {"checksum_not_hex", "$OK#zz", {Kind::BadChecksum}, {}},
    {"acks_and_interrupt", "+-\x03", {Kind::Ack, Kind::Nack, Kind::Interrupt}, {}},
    {"noise_between_packets", "xx\n$OK#9a", {Kind::Packet}, {"OK"}},
    {"dollar_restarts_a_packet", "$Oo$OK#9a", {Kind::Packet}, {"OK"}},
    {"escaped_binary", "$X0,1:}]#f9", {Kind::Packet}, {"X0,1:}"}},
    {"interrupt_byte_inside_a_packet_is_data", "$a\x03#64", {Kind::Packet}, {"a\x03"}},
    {"too_long_then_good",
     "$" + std::string(65, 'a') + "#00$OK#9a",
     {Kind::TooLong, Kind::Packet},
     {"OK"}},
};

class Reader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(Reader, TurnsBytesIntoEvents) {
    const ReaderCase& c = GetParam();
    const auto events = read_all(c.input);
    std::vector<Kind> kinds;
    std::vector<std::string> payloads;
    for (const auto& e : events) {
        kinds.push_back(e.kind);
        if (e.kind == Kind::Packet) {
            payloads.push_back(e.payload);
        }
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(payloads, c.payloads);
}

INSTANTIATE_TEST_SUITE_P(Table, Reader, ::testing::ValuesIn(READER_CASES), support::RowName{});

TEST(Reader, APacketCutShortStaysOpen) {
    PacketReader reader(64);
    for (const char c : std::string_view("$m2000")) {
        EXPECT_FALSE(reader.push(c).has_value());
    }
    EXPECT_TRUE(reader.inside_packet());
}

} // namespace
