// What a register table does on the bus side: reset values, the writable bits of each byte
// lane, the order of the handlers around a write, the word index of an array, reads with side
// effects and the pure-read answer, and the offsets a block does not know or does not take
// writes at.
#include "emu/register_block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t CTRL = 0x00;
constexpr uint32_t STATUS = 0x04;
constexpr uint32_t CHECKED = 0x08;
constexpr uint32_t ARRAY = 0x10;
constexpr uint32_t ID = 0x20;
constexpr uint32_t UNKNOWN = 0x30;
constexpr uint32_t ALL = 0xFFFFFFFFU;

// A block with one register of each kind; its handlers log what they see.
class Block final : public emu::RegisterBlock<Block> {
  public:
    Block() { reset_registers(); }

    [[nodiscard]] std::string_view name() const override { return "BLOCK"; }
    static Table registers() {
        static constexpr emu::Register<Block> TABLE[] = {
            {.offset = CTRL,
             .name = "CTRL",
             .reset = 0xA5,
             .writable = 0x0F0F,
             .word = &Block::ctrl,
             .after_write = &Block::ctrl_written},
            {.offset = STATUS,
             .name = "STATUS",
             .on_read = &Block::read_status,
             .after_read = &Block::status_read,
             .read_has_side_effects = true},
            {.offset = CHECKED,
             .name = "CHECKED",
             .writable = ALL,
             .word = &Block::checked,
             .before_write = &Block::check},
            {.offset = ARRAY,
             .name = "ARRAY",
             .writable = ALL,
             .on_read = &Block::read_array,
             .on_write = &Block::write_array,
             .count = 2},
            {.offset = ID, .name = "ID", .reset = 0x1234},
        };
        return TABLE;
    }

    uint32_t ctrl = 0;
    uint32_t checked = 0;
    bool flag = true;
    uint32_t step = 10; // ARRAY word n reads n * step
    std::vector<std::string> log;

  private:
    void ctrl_written() { log.push_back("after " + std::to_string(ctrl)); }
    [[nodiscard]] uint32_t read_status(uint32_t /*index*/) const { return flag ? 1U : 0U; }
    void status_read() { flag = false; }
    void check(const emu::WriteAccess& access) {
        log.push_back("before " + std::to_string(checked) + " " + std::to_string(access.bits()));
    }
    [[nodiscard]] uint32_t read_array(uint32_t index) const { return index * step; }
    void write_array(const emu::WriteAccess& access) {
        log.push_back("word " + std::to_string(access.index) + " " + std::to_string(access.bits()));
    }
};

struct RegisterBlockTest : testing::Test {
    Block block;
};

// A write keeps the bits outside the writable mask and the lanes it does not cover.
TEST_F(RegisterBlockTest, WritesReplaceOnlyWritableBitsInTheirLanes) {
    EXPECT_EQ(block.read(CTRL), 0xA5U);
    EXPECT_TRUE(block.write(CTRL, ALL, ALL));
    EXPECT_EQ(block.ctrl, 0x0FAFU);
    EXPECT_TRUE(block.write(CTRL, 0, 0xFF00U));
    EXPECT_EQ(block.ctrl, 0x00AFU);
    EXPECT_EQ(block.log, (std::vector<std::string>{"after 4015", "after 175"}));
}

// The check sees the value before the write; the stored value is the new one.
TEST_F(RegisterBlockTest, CheckRunsBeforeTheWriteIsStored) {
    block.write(CHECKED, 7, ALL);
    block.write(CHECKED, 9, ALL);
    EXPECT_EQ(block.checked, 9U);
    EXPECT_EQ(block.log, (std::vector<std::string>{"before 0 7", "before 7 9"}));
}

TEST_F(RegisterBlockTest, ArraysPassTheWordIndex) {
    EXPECT_EQ(block.read(ARRAY), 0U);
    EXPECT_EQ(block.read(ARRAY + 4), 10U);
    block.write(ARRAY + 4, 5, ALL);
    EXPECT_EQ(block.log, (std::vector<std::string>{"word 1 5"}));
    EXPECT_FALSE(block.read(ARRAY + 8).has_value()) << "past the last word";
}

// A read with a side effect returns the value from before it and is not pure; a loop polling
// it is not idle.
TEST_F(RegisterBlockTest, ReadSideEffectFollowsTheValue) {
    EXPECT_EQ(block.read(STATUS), 1U);
    EXPECT_EQ(block.read(STATUS), 0U);
    EXPECT_FALSE(block.read_is_pure(STATUS));
    EXPECT_TRUE(block.read_is_pure(CTRL));
    EXPECT_TRUE(block.read_is_pure(UNKNOWN));
}

// A register without storage reads its reset value and takes no writes; an offset outside the
// table is not served at all; both are told apart by the name.
TEST_F(RegisterBlockTest, ReadOnlyAndUnknownRegisters) {
    EXPECT_EQ(block.read(ID), 0x1234U);
    EXPECT_FALSE(block.write(ID, 1, ALL));
    EXPECT_EQ(block.register_name(ID), "ID");
    EXPECT_FALSE(block.read(UNKNOWN).has_value());
    EXPECT_FALSE(block.write(UNKNOWN, 1, ALL));
    EXPECT_EQ(block.register_name(UNKNOWN), "");
}

} // namespace
