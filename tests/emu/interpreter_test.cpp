// The interpreter of the instruction subset against the engine: the same code from the same
// state must leave the same registers, flags, memory, stop and cycle count, whether the
// interpreter runs it (no engine start) or hands an instruction it does not do to the engine.
#include "emu/cpu.h"
#include "emu/warnings.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr uint32_t THUMB = 1U << 24;
constexpr uint32_t N = 1U << 31;
constexpr uint32_t Z = 1U << 30;
constexpr uint32_t C = 1U << 29;
constexpr uint32_t V = 1U << 28;
constexpr uint32_t BUFFER = 0x20000100U;
constexpr uint32_t STACK = 0x20001000U;
constexpr uint32_t SYSTICK_HANDLER = 15;
constexpr size_t WINDOW = 32; // bytes compared at the buffer and at the stack

struct InterpreterCase {
    const char* name;
    std::vector<uint16_t> code; // at the start of flash
    emu::Cycles instructions;   // the deadline of the run
    std::array<uint32_t, 7> r1_to_r7;
    uint32_t flags = 0;
    bool handler_mode = false;
    bool interpreted = true; // false: one instruction is the engine's
};

// The condition codes EQ to LE in turn, each as a branch over an ADDS r3, #1: r3 counts the
// branches not taken. NOPs after them fill the run's 28 instructions.
std::vector<uint16_t> every_condition() {
    std::vector<uint16_t> code;
    for (uint32_t cond = 0; cond < 14; ++cond) {
        code.push_back(static_cast<uint16_t>(0xD000U | (cond << 8U)));
        code.push_back(0x3301); // adds r3, #1
    }
    code.insert(code.end(), 14, uint16_t{0xBF00});
    return code;
}

// The registers that differ, by name, for a readable failure.
std::string differences(const emu::CoreRegisters& got, const emu::CoreRegisters& want) {
    std::string out;
    const auto check = [&](const std::string& name, uint32_t a, uint32_t b) {
        if (a != b) {
            char text[64];
            std::snprintf(text, sizeof text, " %s=%08x(want %08x)", name.c_str(), a, b);
            out += text;
        }
    };
    for (size_t i = 0; i < got.r.size(); ++i) {
        check("r" + std::to_string(i), got.r.at(i), want.r.at(i));
    }
    for (size_t i = 0; i < got.s.size(); ++i) {
        check("s" + std::to_string(i), got.s.at(i), want.s.at(i));
    }
    check("sp", got.sp, want.sp);
    check("lr", got.lr, want.lr);
    check("pc", got.pc, want.pc);
    check("xpsr", got.xpsr, want.xpsr);
    check("fpscr", got.fpscr, want.fpscr);
    check("primask", got.primask, want.primask);
    check("basepri", got.basepri, want.basepri);
    check("faultmask", got.faultmask, want.faultmask);
    check("control", got.control, want.control);
    return out;
}

class Core {
  public:
    Core(const InterpreterCase& c, bool interpret) {
        std::vector<uint8_t> bytes;
        for (const uint16_t half : c.code) {
            bytes.push_back(static_cast<uint8_t>(half));
            bytes.push_back(static_cast<uint8_t>(half >> 8U));
        }
        cpu.load(emu::FLASH_BASE, bytes);
        std::array<uint8_t, WINDOW> pattern{};
        for (size_t i = 0; i < pattern.size(); ++i) {
            pattern.at(i) = static_cast<uint8_t>(0x81U + 7U * i);
        }
        cpu.write_memory(BUFFER, pattern.data(), pattern.size());
        cpu.write_memory(STACK, pattern.data(), pattern.size());
        cpu.set_reg(UC_ARM_REG_R0, BUFFER);
        for (int i = 0; i < 7; ++i) {
            cpu.set_reg(UC_ARM_REG_R1 + i, c.r1_to_r7.at(static_cast<size_t>(i)));
        }
        cpu.set_reg(UC_ARM_REG_MSP, STACK);
        cpu.set_reg(UC_ARM_REG_LR, c.handler_mode ? 0xFFFFFFF9U : 0xFFFFFFFFU);
        cpu.set_reg(UC_ARM_REG_XPSR_NZCVQG,
                    THUMB | c.flags | (c.handler_mode ? SYSTICK_HANDLER : 0U));
        cpu.refresh_mode();
        cpu.set_reg(UC_ARM_REG_PC, emu::FLASH_BASE);
        cpu.interpret(interpret);
        stop = cpu.run(c.instructions);
    }

    [[nodiscard]] std::vector<uint8_t> memory() const {
        std::vector<uint8_t> out(2 * WINDOW);
        cpu.read_memory(BUFFER, out.data(), WINDOW);
        cpu.read_memory(STACK, out.data() + WINDOW, WINDOW);
        return out;
    }

    emu::Warnings warnings;
    emu::Bus bus{warnings};
    emu::Cpu cpu{bus};
    emu::StopInfo stop{};
};

class Interpreter : public testing::TestWithParam<InterpreterCase> {};

TEST_P(Interpreter, LeavesWhatTheEngineLeaves) {
    const InterpreterCase& c = GetParam();
    const Core engine(c, false);
    Core interpreter(c, true);
    EXPECT_EQ(interpreter.cpu.starts(), c.interpreted ? 0U : 1U);
    EXPECT_EQ(interpreter.stop.reason, engine.stop.reason);
    EXPECT_EQ(interpreter.stop.value, engine.stop.value);
    EXPECT_EQ(interpreter.cpu.cycles(), engine.cpu.cycles());
    EXPECT_EQ(interpreter.cpu.last_pc(), engine.cpu.last_pc());
    EXPECT_EQ(interpreter.memory(), engine.memory());
    EXPECT_EQ(interpreter.warnings.list(), engine.warnings.list()); // the bus saw the same
    const emu::CoreRegisters expected = engine.cpu.registers();
    EXPECT_EQ(differences(interpreter.cpu.registers(), expected), "");
    interpreter.cpu.interpret(false); // the engine gets the registers back
    EXPECT_EQ(differences(interpreter.cpu.registers(), expected), "");
    EXPECT_EQ(interpreter.cpu.reg(UC_ARM_REG_PSP), engine.cpu.reg(UC_ARM_REG_PSP));
}

constexpr std::array<uint32_t, 7> NO_VALUES{};

INSTANTIATE_TEST_SUITE_P(
    Cases, Interpreter,
    testing::Values(
        InterpreterCase{"AddsOfThreeRegistersOverflows", {0x18CA}, 1, {0x7FFFFFFF, 0, 1}},
        InterpreterCase{"AddsOfThreeRegistersCarriesToZero", {0x18CA}, 1, {0xFFFFFFFF, 0, 1}},
        InterpreterCase{"SubsOfAnImmediate3BorrowsBelowZero", {0x1ECA}, 1, {1}},
        InterpreterCase{"MovsKeepsCarryAndOverflow", {0x2400}, 1, NO_VALUES, C | V},
        InterpreterCase{"CmpOfAnEqualImmediate", {0x2905}, 1, {5}},
        InterpreterCase{"AddsOfAnImmediate8Carries", {0x31C8}, 1, {0xFFFFFF80}},
        InterpreterCase{"SubsOfAnImmediate8Overflows", {0x3901}, 1, {0x80000000}},
        InterpreterCase{"CmpOfRegistersUnsignedLower", {0x428B}, 1, {7, 0, 2}},
        InterpreterCase{"LslsShiftsOutIntoCarry", {0x010A}, 1, {0xF0000001}},
        InterpreterCase{"LsrsByOneShiftsOutIntoCarry", {0x084A}, 1, {3}},
        InterpreterCase{"LsrsBy32LeavesZero", {0x080A}, 1, {0x80000000}},
        InterpreterCase{"AsrsBy32FillsWithTheSign", {0x100A}, 1, {0x80000000}},
        InterpreterCase{"MovsOfARegisterKeepsCarry", {0x000A}, 1, NO_VALUES, C | V},
        InterpreterCase{
            "LogicSetsNAndZOnly",
            {0x4011, 0x4063, 0x4335, 0x43BE, 0x43CF, 0x421A, 0x42EC},
            7,
            {0xF0F0F0F0, 0x0FF00FF0, 0x80000001, 0x12345678, 0x00FF00FF, 0xFFFF0000, 0x0000FFFF},
            C | V},
        InterpreterCase{"AddAndMovOfHighRegisters", {0x4469, 0x4694, 0x469E}, 3, {4, 22, 33}},
        InterpreterCase{"LoadsOfEachSize", {0x6841, 0x7942, 0x88C3, 0x9C02}, 4, NO_VALUES},
        InterpreterCase{"StoresOfEachSize",
                        {0x6081, 0x7042, 0x8043, 0x9401},
                        4,
                        {0xA1B2C3D4, 0xE5F60718, 0x293A4B5C, 0x6D7E8F90}},
        InterpreterCase{"LoadOfALiteralInFlash",
                        {0x4901, 0xBF00, 0xBF00, 0xBF00, 0x5678, 0x1234},
                        1,
                        NO_VALUES},
        InterpreterCase{"EveryConditionWithZeroAndCarry", every_condition(), 28, NO_VALUES, Z | C},
        InterpreterCase{"EveryConditionWithNegative", every_condition(), 28, NO_VALUES, N},
        InterpreterCase{"EveryConditionWithNegativeAndOverflow", every_condition(), 28, NO_VALUES,
                        N | V},
        InterpreterCase{"EveryConditionWithNoFlag", every_condition(), 28, NO_VALUES},
        InterpreterCase{"CountingLoopAndBranchOver",
                        {0x2100, 0xE000, 0xDE00, 0x3101, 0x2905, 0xD1FC, 0xBF00},
                        18,
                        NO_VALUES},
        InterpreterCase{
            "CbzTakenAndCbnzNot", {0xB109, 0xDE00, 0xDE00, 0xB912, 0xBF00}, 3, NO_VALUES},
        InterpreterCase{"CbnzTaken", {0xB909, 0xDE00, 0xDE00, 0xBF00}, 2, {5}},
        InterpreterCase{"BxToAThumbAddress", {0x4708, 0xDE00, 0xBF00}, 2, {emu::FLASH_BASE + 5U}},
        InterpreterCase{"BxToExcReturnInHandlerMode", {0x4770}, 4, NO_VALUES, 0, true},
        InterpreterCase{"WfiSleeps", {0xBF30, 0xBF00}, 4, NO_VALUES},
        InterpreterCase{
            "BxBelowTheExcReturnRangeBranches", {0x4708}, 4, {0xF0000001}, 0, true, false},
        InterpreterCase{"UnalignedLoadIsTheEngines",
                        {0xBF00, 0x6811, 0xBF00},
                        3,
                        {0, BUFFER + 2U},
                        0,
                        false,
                        false},
        InterpreterCase{"PeripheralLoadGoesToTheBus", {0xBF00, 0x6811, 0x3101}, 3, {0, 0x48000000}},
        InterpreterCase{"PeripheralStoreGoesToTheBus", {0x7011, 0x3101}, 2, {9, 0x48000001}},
        InterpreterCase{"UnmappedLoadIsTheEngines",
                        {0xBF00, 0x6811, 0x3101},
                        3,
                        {0, 0x30000000},
                        0,
                        false,
                        false},
        InterpreterCase{"WideLogicOfModifiedImmediates",
                        {0xF413, 0x64E0, 0xF043, 0x0504, 0xF423, 0x3640, 0xF06F, 0x070F, 0xF04F,
                         0x5C80, 0xF091, 0x21FF, 0xF072, 0x4200, 0xF011, 0x4F00},
                        8,
                        {0x12345678, 0x00000001, 0xFFFF0700, 0, 0, 0, 0},
                        C | V},
        InterpreterCase{"WideArithmeticOfModifiedImmediates",
                        {0xF511, 0x1180, 0xF1B2, 0x02FF, 0xF143, 0x0301, 0xF174, 0x0410, 0xF5C5,
                         0x6580, 0xF5B6, 0x4F00, 0xF117, 0x0F01, 0xF093, 0x0F55},
                        8,
                        {0xFFF00000, 0x100, 0x7FFFFFFF, 0x10, 0x401, 0x8000, 0xFFFFFFFF},
                        C},
        InterpreterCase{"BranchWithLinkAndReturn",
                        {0xF000, 0xF802, 0x3101, 0xE001, 0x3201, 0x4770, 0xBF00},
                        6,
                        NO_VALUES},
        InterpreterCase{"LoadDualIsTheEngines",
                        {0xBF00, 0xE9D0, 0x1401, 0xBF00},
                        3,
                        NO_VALUES,
                        0,
                        false,
                        false},
        InterpreterCase{
            "WideAddToSpIsTheEngines", {0xBF00, 0xF10D, 0x0D08}, 2, NO_VALUES, 0, false, false},
        InterpreterCase{"CallThatPushesAndPopsPc",
                        {0xF000, 0xF802, 0x3101, 0xE002, 0xB510, 0x3401, 0xBD10, 0xBF00},
                        7,
                        {7, 0, 0, 40}},
        InterpreterCase{"PopOfExcReturnInHandlerMode", {0xB506, 0xBD28}, 4, {11, 22}, 0, true},
        InterpreterCase{"LoadsAndStoresAtAWideOffset",
                        {0xF8D0, 0x1008, 0xF9B0, 0x2006, 0xF990, 0x3003, 0xF8A0, 0x1014, 0xF880,
                         0x2019, 0xF8C0, 0x301C, 0xF8B0, 0x4002, 0xF890, 0x5001},
                        8,
                        NO_VALUES},
        InterpreterCase{"SpAdjustsAndExtends",
                        {0xB083, 0xB001, 0xB211, 0xB263, 0xB2B5, 0xB2D7},
                        6,
                        {0, 0x1234F687, 0, 0x80, 0, 0xABCD8001, 0}},
        InterpreterCase{"WidePushAndPopOfManyRegisters",
                        {0xE92D, 0x4FF0, 0xE8BD, 0x4FF0},
                        2,
                        {1, 2, 3, 4, 5, 6, 7}},
        InterpreterCase{"CallThatPushesWideAndPopsPc",
                        {0xF000, 0xF801, 0xE003, 0xE92D, 0x4110, 0xE8BD, 0x8110, 0xBF00},
                        5,
                        {0, 0, 0, 9}},
        InterpreterCase{"StoresWithWriteBack",
                        {0xF806, 0x3B01, 0xF826, 0x3D05, 0xF846, 0x3908, 0xBF00},
                        4,
                        {0, 0, 0xC0FFEE42, 0, 0, BUFFER + 16U, 0}},
        InterpreterCase{"WideStoreAndLoadAtSp", {0xF8CD, 0x1004, 0xF8DD, 0x2008}, 2, {0x5A5A5A5A}},
        InterpreterCase{"WideSignedLoadFromAPeripheralIsTheEngines",
                        {0xBF00, 0xF9B1, 0x3000, 0xBF00},
                        3,
                        {0x48000000},
                        0,
                        false,
                        false},
        InterpreterCase{"ItBlockIsTheEngines",
                        {0x2900, 0xBF08, 0x2107, 0x3101},
                        4,
                        NO_VALUES,
                        0,
                        false,
                        false}),
    support::RowName());

} // namespace
