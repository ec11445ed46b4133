// The server's session on a fake core: what it answers, what it asks of the core, and how it
// ends, packet by packet as gdb sends them.
#include "emu/gdb/session.h"

#include "emu/gdb/hex.h"
#include "emu/gdb/stop_reply.h"
#include "emu/gdb/target_description.h"
#include "fake_channel.h"
#include "fake_target.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using emu::gdb::frame;
using emu::gdb::Session;
using emu::gdb::SessionEnd;
using gdbtest::FakeChannel;
using gdbtest::FakeTarget;
using gdbtest::Point;
using gdbtest::PointKind;
using gdbtest::Stop;

struct Served {
    SessionEnd end;
    std::vector<std::string> replies;
    std::string sent;
};

// Each packet framed and sent in a receive of its own, then the debugger goes away.
Served serve(FakeTarget& target, const std::vector<std::string>& packets) {
    std::deque<std::string> chunks;
    for (const std::string& p : packets) {
        chunks.push_back(frame(p));
    }
    FakeChannel channel(std::move(chunks));
    Session session(channel, target);
    const SessionEnd end = session.serve();
    return {end, channel.replies(), channel.sent};
}

TEST(Session, RefusesABadChecksumAndTakesTheResentPacket) {
    FakeTarget target;
    FakeChannel channel({"$?#00", "$?#3f"});
    Session session(channel, target);
    EXPECT_EQ(session.serve(), SessionEnd::Lost);
    EXPECT_EQ(channel.sent, "-+" + frame("S05"));
}

TEST(Session, ResendsItsReplyOnANack) {
    FakeTarget target;
    FakeChannel channel({frame("?"), "-"});
    Session session(channel, target);
    session.serve();
    EXPECT_EQ(channel.sent, "+" + frame("S05") + frame("S05"));
}

TEST(Session, AnswersAnUnknownPacketEmpty) {
    FakeTarget target;
    const Served s = serve(target, {"vMustReplyEmpty", "QNonStop:1", "j"});
    EXPECT_EQ(s.replies, (std::vector<std::string>{"", "", ""}));
}

TEST(Session, DropsAPacketTooLongAndGoesOn) {
    FakeTarget target;
    std::string huge = "M20000000,4000:" + std::string(2 * Session::PACKET_LIMIT, '0');
    const Served s = serve(target, {huge, "m20000000,1"});
    EXPECT_EQ(s.replies, (std::vector<std::string>{"E01", "00"}));
}

TEST(Session, EndsWhenTheDebuggerGoesAwayMidPacket) {
    FakeTarget target;
    FakeChannel channel({frame("?"), "$m2000"});
    Session session(channel, target);
    EXPECT_EQ(session.serve(), SessionEnd::Lost);
}

TEST(Session, WritesTheExactBytesOfAnEscapedXPacket) {
    FakeTarget target;
    const std::string data = std::string("#$}*") + '\0' + "\xff";
    const Served s = serve(target, {"X20000100,6:" + data, "m20000100,6", "X20000000,0:"});
    EXPECT_EQ(std::string(target.ram.begin() + 0x100, target.ram.begin() + 0x106), data);
    EXPECT_EQ(s.replies, (std::vector<std::string>{"OK", "23247d2a00ff", "OK"}));
}

TEST(Session, RefusesMemoryTheCoreCannotReachAndALengthThatDoesNotMatch) {
    FakeTarget target;
    const Served s = serve(target, {"m1fffffff,2", "M20000000,2:aa", "Mzz,1:00", "m20000000"});
    EXPECT_EQ(s.replies, (std::vector<std::string>{"E01", "E01", "E01", "E01"}));
    EXPECT_EQ(target.ram[0], 0);
}

TEST(Session, RegistersGoLittleEndianInTheDescriptionsOrder) {
    FakeTarget target;
    target.regs[emu::gdb::reg::PC] = 0x08000125;
    target.regs[emu::gdb::reg::D0 + 1] = 0x3ff0000000000000; // d1 = 1.0
    const Served s = serve(target, {"g", "pf", "P11=00800220", "p18", "pff"});
    const std::string& g = s.replies.at(0);
    EXPECT_EQ(g.size(), 2U * (23U * 4U + 16U * 8U + 4U));
    EXPECT_EQ(g.substr(size_t{15} * 8, 8), "25010008");
    EXPECT_EQ(g.substr(size_t{23} * 8 + 16, 16), "000000000000f03f");
    EXPECT_EQ(s.replies.at(1), "25010008");
    EXPECT_EQ(target.regs[emu::gdb::reg::MSP], 0x20028000U);
    EXPECT_EQ(s.replies.at(3), "000000000000f03f"); // p takes the number in hex: 0x18 is d1
    EXPECT_EQ(s.replies.at(4), "E01");
}

TEST(Session, WritesEveryRegisterOfAGPacketOrNone) {
    FakeTarget target;
    std::string all;
    for (int n = 0; n < emu::gdb::reg::COUNT; ++n) {
        all += emu::gdb::le_hex(static_cast<uint64_t>(n) + 1U, emu::gdb::register_size(n));
    }
    const Served s = serve(target, {"G" + all.substr(0, all.size() - 2), "G" + all});
    EXPECT_EQ(s.replies, (std::vector<std::string>{"E01", "OK"}));
    EXPECT_EQ(target.regs[emu::gdb::reg::FPSCR], static_cast<uint64_t>(emu::gdb::reg::COUNT));
    EXPECT_EQ(target.regs[emu::gdb::reg::D0], static_cast<uint64_t>(emu::gdb::reg::D0 + 1));
}

struct PointCase {
    const char* name;
    std::string packet;
    PointKind kind;
};

const PointCase POINT_CASES[] = {
    {"software_breakpoint", "0,8000124,2", PointKind::Software},
    {"hardware_breakpoint", "1,8000124,2", PointKind::Hardware},
    {"write_watchpoint", "2,20000010,2", PointKind::Write},
    {"read_watchpoint", "3,20000010,2", PointKind::Read},
    {"access_watchpoint", "4,20000010,2", PointKind::Access},
};

class Points : public ::testing::TestWithParam<PointCase> {};

TEST_P(Points, InsertAndRemoveReachTheCore) {
    const PointCase& c = GetParam();
    FakeTarget target;
    const uint32_t address = c.packet.substr(2, 1) == "8" ? 0x8000124 : 0x20000010;
    const Served inserted = serve(target, {"Z" + c.packet});
    EXPECT_EQ(target.points, (std::vector<Point>{{c.kind, address, 2}}));
    const Served removed = serve(target, {"z" + c.packet, "z" + c.packet});
    EXPECT_TRUE(target.points.empty());
    EXPECT_EQ(inserted.replies, (std::vector<std::string>{"OK"}));
    EXPECT_EQ(removed.replies, (std::vector<std::string>{"OK", "E01"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Points, ::testing::ValuesIn(POINT_CASES), support::RowName{});

TEST(Session, AnswersAPointKindItDoesNotKnowEmpty) {
    FakeTarget target;
    const Served s = serve(target, {"Z5,20000000,4"});
    EXPECT_EQ(s.replies, (std::vector<std::string>{""}));
    EXPECT_TRUE(target.points.empty());
}

struct StopCase {
    const char* name;
    Stop stop;
    std::vector<std::string> replies;
};

const StopCase STOP_CASES[] = {
    {"breakpoint", {Stop::Kind::Trap}, {"T05"}},
    {"write_watchpoint",
     {Stop::Kind::Watchpoint, PointKind::Write, 0x20000010, ""},
     {"T05watch:20000010;"}},
    {"read_watchpoint",
     {Stop::Kind::Watchpoint, PointKind::Read, 0x20000010, ""},
     {"T05rwatch:20000010;"}},
    {"access_watchpoint",
     {Stop::Kind::Watchpoint, PointKind::Access, 0x2000001c, ""},
     {"T05awatch:2000001c;"}},
    {"halt_in_a_spin",
     {Stop::Kind::Halted, PointKind::Write, 0, "halted in Error_Handler"},
     {"O" + emu::gdb::to_hex("halted in Error_Handler\n"), "T05"}},
    {"lockup", {Stop::Kind::Fault, PointKind::Write, 0, "lockup"}, {"O6c6f636b75700a", "T0b"}},
    {"undefined_instruction", {Stop::Kind::Undefined}, {"T04"}},
};

class Stops : public ::testing::TestWithParam<StopCase> {};

TEST_P(Stops, AreReportedAsGdbExpects) {
    const StopCase& c = GetParam();
    FakeTarget target;
    target.resume_stop = c.stop;
    target.step_stop = c.stop;
    const Served s = serve(target, {"c", "s", "?"});
    std::vector<std::string> expected = c.replies;
    expected.insert(expected.end(), c.replies.begin(), c.replies.end());
    expected.push_back(c.replies.back());
    EXPECT_EQ(s.replies, expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Stops, ::testing::ValuesIn(STOP_CASES), support::RowName{});

TEST(Session, EndsAsTheRunEndsWithW00) {
    FakeTarget target;
    target.resume_stop = Stop{Stop::Kind::Exited};
    const Served s = serve(target, {"c", "?"});
    EXPECT_EQ(s.end, SessionEnd::Exited);
    EXPECT_EQ(s.replies, (std::vector<std::string>{"W00"}));
}

TEST(Session, HaltsARunningCoreOnTheInterruptByte) {
    FakeTarget target;
    target.polls_before_halt = 100;
    FakeChannel channel({frame("c"), "", "", "\x03", frame("?")});
    Session session(channel, target);
    session.serve();
    EXPECT_EQ(target.polls, 2); // two polls found nothing, the third the halt request
    EXPECT_EQ(channel.replies(), (std::vector<std::string>{"T02", "T02"}));
}

// A flood of packets while the core runs is held only up to a bound: after the halt, the server
// answers the held ones and no more.
TEST(Session, HoldsABoundedNumberOfPacketsWhileTheCoreRuns) {
    constexpr size_t FLOOD = 1000;
    FakeTarget target;
    target.polls_before_halt = 100'000;
    std::deque<std::string> chunks{frame("c")};
    chunks.insert(chunks.end(), FLOOD, frame("?"));
    chunks.emplace_back("\x03");
    FakeChannel channel(std::move(chunks));
    Session session(channel, target);
    session.serve();
    EXPECT_EQ(channel.replies().size(), 1 + Session::HELD_WHILE_RUNNING); // the stop, then those
}

TEST(Session, EndsLostWhenTheDebuggerGoesAwayWhileTheCoreRuns) {
    FakeTarget target;
    target.polls_before_halt = 100;
    FakeChannel channel({frame("c"), ""});
    Session session(channel, target);
    EXPECT_EQ(session.serve(), SessionEnd::Lost);
    EXPECT_TRUE(channel.replies().empty());
}

TEST(Session, ResumesAtTheAddressGiven) {
    FakeTarget target;
    serve(target, {"c8000200", "S05;8000300"});
    EXPECT_EQ(target.regs[emu::gdb::reg::PC], 0x8000300U);
}

struct EndCase {
    const char* name;
    std::string packet;
    SessionEnd end;
    std::vector<std::string> replies;
};

const EndCase END_CASES[] = {
    {"kill", "k", SessionEnd::Killed, {}},
    {"extended_kill", "vKill;1", SessionEnd::Killed, {"OK"}},
    {"detach", "D", SessionEnd::Detached, {"OK"}},
};

class Ends : public ::testing::TestWithParam<EndCase> {};

TEST_P(Ends, TheDebuggerEndsTheSession) {
    const EndCase& c = GetParam();
    FakeTarget target;
    const Served s = serve(target, {c.packet, "?"});
    EXPECT_EQ(s.end, c.end);
    EXPECT_EQ(s.replies, c.replies);
}

INSTANTIATE_TEST_SUITE_P(Table, Ends, ::testing::ValuesIn(END_CASES), support::RowName{});

TEST(Session, ServesTheTargetDescriptionInChunks) {
    FakeTarget target;
    std::vector<std::string> packets{"qSupported:multiprocess+;xmlRegisters=arm"};
    for (int offset = 0; offset < 0x2000; offset += 0x100) {
        char chunk[64];
        std::snprintf(chunk, sizeof chunk, "qXfer:features:read:target.xml:%x,100", offset);
        packets.emplace_back(chunk);
    }
    const Served s = serve(target, packets);
    EXPECT_EQ(s.replies.at(0), "PacketSize=4000;qXfer:features:read+;qXfer:memory-map:read+");
    std::string xml;
    size_t i = 1;
    for (; i < s.replies.size() && s.replies[i].front() == 'm'; ++i) {
        xml += s.replies[i].substr(1);
    }
    ASSERT_LT(i, s.replies.size());
    EXPECT_EQ(s.replies[i].front(), 'l');
    xml += s.replies[i].substr(1);
    EXPECT_EQ(xml, emu::gdb::target_xml());
}

// The flash packets act only within a flash region of the target's map (the fake has none): a
// span elsewhere, or a hostile length, is refused before anything is allocated or written.
TEST(Session, KeepsTheFlashPacketsToFlash) {
    FakeTarget target;
    const Served s = serve(target, {"vFlashErase:20000000,10", "vFlashErase:0,ffffffff",
                                    "vFlashWrite:20000000:ab", "vFlashDone"});
    EXPECT_EQ(s.replies, (std::vector<std::string>{"E01", "E01", "E01", "OK"}));
    EXPECT_EQ(target.ram.at(0), 0);
}

TEST(Session, CarriesOutMonitorCommands) {
    FakeTarget target;
    const auto command = [](std::string_view text) { return "qRcmd," + emu::gdb::to_hex(text); };
    const Served s = serve(target, {command("reset halt"), command("time"), command("bogus"),
                                    command("reset run"), command("halt")});
    EXPECT_EQ(target.resets, 2);
    ASSERT_EQ(s.replies.size(), 5U);
    const auto text = [](const std::string& hex) {
        const auto bytes = emu::gdb::from_hex(hex);
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("not hex");
    };
    EXPECT_EQ(text(s.replies[1]), "emulated time 1.500000000 s, core clock 80000000 Hz\n");
    EXPECT_NE(text(s.replies[2]).find("unknown command 'bogus'"), std::string::npos);
    EXPECT_EQ(text(s.replies[3]), "board reset, core halted at the reset vector until continue\n");
    EXPECT_EQ(text(s.replies[4]), "the core is halted\n");
}

} // namespace
