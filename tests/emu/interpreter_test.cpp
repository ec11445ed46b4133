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
#include <functional>
#include <random>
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
constexpr size_t WINDOW = 32; // bytes compared at the buffer and on each side of the stack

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
        cpu.write_memory(STACK - WINDOW, pattern.data(), pattern.size());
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

    // The buffer, and the stack on both sides of SP.
    [[nodiscard]] std::vector<uint8_t> memory() const {
        std::vector<uint8_t> out(3 * WINDOW);
        cpu.read_memory(BUFFER, out.data(), WINDOW);
        cpu.read_memory(STACK - WINDOW, out.data() + WINDOW, 2 * WINDOW);
        return out;
    }

    emu::Warnings warnings;
    emu::Bus bus{warnings};
    emu::Cpu cpu{bus};
    emu::StopInfo stop{};
};

// What the interpreter's run left that the engine's did not, or "".
std::string mismatch(const Core& engine, Core& interpreter) {
    std::string out;
    const auto check = [&out](bool same, const char* what) {
        if (!same) {
            out += std::string(" ") + what;
        }
    };
    check(interpreter.stop.reason == engine.stop.reason, "stop");
    check(interpreter.stop.value == engine.stop.value, "stop-value");
    check(interpreter.cpu.cycles() == engine.cpu.cycles(), "cycles");
    check(interpreter.cpu.last_pc() == engine.cpu.last_pc(), "last-pc");
    check(interpreter.memory() == engine.memory(), "memory");
    check(interpreter.warnings.list() == engine.warnings.list(), "bus"); // the bus saw the same
    const emu::CoreRegisters expected = engine.cpu.registers();
    out += differences(interpreter.cpu.registers(), expected);
    interpreter.cpu.interpret(false); // the engine gets the registers back
    const std::string released = differences(interpreter.cpu.registers(), expected);
    if (!released.empty()) {
        out += " released:" + released;
    }
    check(interpreter.cpu.reg(UC_ARM_REG_PSP) == engine.cpu.reg(UC_ARM_REG_PSP), "psp");
    return out;
}

class Interpreter : public testing::TestWithParam<InterpreterCase> {};

TEST_P(Interpreter, LeavesWhatTheEngineLeaves) {
    const InterpreterCase& c = GetParam();
    const Core engine(c, false);
    Core interpreter(c, true);
    EXPECT_EQ(interpreter.cpu.starts(), c.interpreted ? 0U : 1U);
    EXPECT_EQ(mismatch(engine, interpreter), "");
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

// Random programs of the encodings the interpreter decodes, with operands that keep most
// accesses in the buffer (r0) and on the stack, mixed with neighbours it leaves to the engine
// (the shifts by a register, ADC, MUL, ...): the engine is the reference for each of them.
class RandomProgram {
  public:
    explicit RandomProgram(uint32_t seed) : gen_(seed) {}

    InterpreterCase next() {
        InterpreterCase c{"random", {}, INSTRUCTIONS, {}};
        while (c.code.size() < 2 * INSTRUCTIONS) {
            const auto& make = MAKERS.at(in(0, MAKERS.size() - 1));
            for (const uint32_t half : make(*this)) {
                c.code.push_back(static_cast<uint16_t>(half));
            }
        }
        for (uint32_t& r : c.r1_to_r7) {
            constexpr std::array<uint32_t, 6> EDGES{0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 2};
            r = in(0, 3) == 0 ? EDGES.at(in(0, EDGES.size() - 1)) : static_cast<uint32_t>(gen_());
        }
        c.flags = in(0, 15) << 28U;
        return c;
    }

  private:
    static constexpr emu::Cycles INSTRUCTIONS = 24;
    using Halves = std::vector<uint32_t>;
    using Maker = std::function<Halves(RandomProgram&)>;

    uint32_t in(size_t low, size_t high) {
        return static_cast<uint32_t>(std::uniform_int_distribution<size_t>(low, high)(gen_));
    }
    uint32_t low_reg() { return in(1, 7); } // r0 stays the buffer's address
    uint32_t any_low() { return in(0, 7); }
    uint32_t list8() { // of r1-r7, never empty
        const uint32_t list = in(1, 255) & 0xFEU;
        return list != 0 ? list : 2U;
    }

    static const std::vector<Maker> MAKERS;
    std::mt19937 gen_;
};

const std::vector<RandomProgram::Maker> RandomProgram::MAKERS{
    [](RandomProgram& g) { // LSLS, LSRS, ASRS #imm
        return Halves{(g.in(0, 2) << 11U) | (g.in(0, 31) << 6U) | (g.any_low() << 3U) |
                      g.low_reg()};
    },
    [](RandomProgram& g) { // ADDS, SUBS of registers or an imm3
        return Halves{0x1800U | (g.in(0, 3) << 9U) | (g.in(0, 7) << 6U) | (g.any_low() << 3U) |
                      g.low_reg()};
    },
    [](RandomProgram& g) { // MOVS, CMP, ADDS, SUBS #imm8
        return Halves{0x2000U | (g.in(0, 3) << 11U) | (g.low_reg() << 8U) | g.in(0, 255)};
    },
    [](RandomProgram& g) { // data processing on low registers, all sixteen
        return Halves{0x4000U | (g.in(0, 15) << 6U) | (g.any_low() << 3U) | g.low_reg()};
    },
    [](RandomProgram& g) { // ADD and MOV of high registers (neither SP nor PC)
        const uint32_t rd = g.in(0, 1) == 0 ? g.low_reg() : g.in(8, 12);
        return Halves{0x4400U | (g.in(0, 1) << 9U) | ((rd >> 3U) << 7U) | (g.in(0, 12) << 3U) |
                      (rd & 7U)};
    },
    [](RandomProgram& g) { // LDR literal
        return Halves{0x4800U | (g.low_reg() << 8U) | g.in(0, 15)};
    },
    [](RandomProgram& g) {                     // LDR, STR, LDRB, STRB, LDRH, STRH at r0 + imm5
        const uint32_t size_code = g.in(0, 2); // word, byte, halfword
        constexpr std::array<uint32_t, 3> BASE{0x6000, 0x7000, 0x8000};
        constexpr std::array<uint32_t, 3> MOST{6, 31, 14};
        const uint32_t load = g.in(0, 1);
        return Halves{BASE.at(size_code) | (load << 11U) | (g.in(0, MOST.at(size_code)) << 6U) |
                      ((load != 0 ? g.low_reg() : g.any_low()))};
    },
    [](RandomProgram& g) { // LDR, STR at SP + imm8 * 4
        return Halves{0x9000U | (g.in(0, 1) << 11U) | (g.low_reg() << 8U) | g.in(0, 7)};
    },
    [](RandomProgram& g) { // ADD, SUB SP, #imm7 * 4
        return Halves{0xB000U | (g.in(0, 1) << 7U) | g.in(0, 4)};
    },
    [](RandomProgram& g) { // CBZ, CBNZ a little forward
        return Halves{0xB100U | (g.in(0, 1) << 11U) | (g.in(0, 3) << 3U) | g.any_low()};
    },
    [](RandomProgram& g) { // SXTH, SXTB, UXTH, UXTB
        return Halves{0xB200U | (g.in(0, 3) << 6U) | (g.any_low() << 3U) | g.low_reg()};
    },
    [](RandomProgram& g) { // PUSH with or without LR, POP without PC
        return g.in(0, 1) == 0 ? Halves{0xB400U | (g.in(0, 1) << 8U) | g.list8()}
                               : Halves{0xBC00U | g.list8()};
    },
    [](RandomProgram&) { return Halves{0xBF00}; },
    [](RandomProgram& g) { // B<cond> and B a little forward
        return g.in(0, 3) == 0 ? Halves{0xE000U | g.in(0, 3)}
                               : Halves{0xD000U | (g.in(0, 13) << 8U) | g.in(0, 3)};
    },
    [](RandomProgram& g) { // BL a little forward
        return Halves{0xF000U, 0xF800U | g.in(1, 3)};
    },
    [](RandomProgram& g) { // data processing with a modified immediate, compares included
        constexpr std::array<uint32_t, 10> OPS{0, 1, 2, 3, 4, 8, 10, 11, 13, 14};
        const uint32_t rd = g.in(0, 4) == 0 ? 15U : g.in(1, 12);
        return Halves{0xF000U | (g.in(0, 1) << 10U) | (OPS.at(g.in(0, OPS.size() - 1)) << 5U) |
                          ((rd == 15 ? 1U : g.in(0, 1)) << 4U) | g.in(0, 12),
                      (g.in(0, 7) << 12U) | (rd << 8U) | g.in(0, 255)};
    },
    [](RandomProgram& g) { // loads and stores at r0 + imm12, the sign-extending ones too
        const uint32_t size_code = g.in(0, 2);
        const uint32_t load = g.in(0, 1);
        const uint32_t signs = load != 0 && size_code < 2 ? g.in(0, 1) : 0U;
        return Halves{0xF880U | (signs << 8U) | (size_code << 5U) | (load << 4U),
                      (g.low_reg() << 12U) | g.in(0, 24)};
    },
    [](RandomProgram& g) { // stores at r6 with an 8-bit offset: offset, pre- or post-indexed
        constexpr std::array<uint32_t, 3> PUW{0x4, 0x5, 0x7}; // P, P W, P U W (and not P: 1, 3)
        const uint32_t puw = g.in(0, 4) < 3 ? PUW.at(g.in(0, 2)) : (g.in(0, 1) * 2U + 1U);
        return Halves{0xF806U | (g.in(0, 2) << 5U),
                      (g.in(1, 5) << 12U) | 0x800U | (puw << 8U) | g.in(0, 8)};
    },
    [](RandomProgram& g) { // PUSH.W of r1-r12 and LR, POP.W of r1-r12
        const uint32_t list = (g.in(0, 0x1FFF) & 0x1FFEU) | 0x6U;
        return g.in(0, 1) == 0 ? Halves{0xE92DU, list | (g.in(0, 1) << 14U)}
                               : Halves{0xE8BDU, list};
    },
};

TEST(Interpreter, LeavesWhatTheEngineLeavesOnRandomPrograms) {
    constexpr uint32_t PROGRAMS = 1500;
    RandomProgram programs(20270103);
    uint64_t interpreted = 0;
    for (uint32_t n = 0; n < PROGRAMS; ++n) {
        InterpreterCase c = programs.next();
        c.r1_to_r7.at(5) = BUFFER + 16U; // r6: the indexed stores' base
        const Core engine(c, false);
        Core interpreter(c, true);
        interpreted += interpreter.cpu.interpreted();
        const std::string diff = mismatch(engine, interpreter);
        if (!diff.empty()) {
            std::string code;
            for (const uint16_t half : c.code) {
                char text[8];
                std::snprintf(text, sizeof text, " %04x", half);
                code += text;
            }
            FAIL() << "program " << n << ":" << code << "\n" << diff;
        }
    }
    // Most of what ran was the interpreter's, or the programs tried little of it.
    EXPECT_GT(interpreted, PROGRAMS * 24U / 3U);
}

} // namespace
