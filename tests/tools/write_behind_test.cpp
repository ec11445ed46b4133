// Writes made behind the run: every piece lands in the file whole and in order, however many
// follow one another, and a descriptor that cannot take them gives its reason once all are done.
#include "support/row_name.h"
#include "support/scratch.h"
#include "tools/write_behind.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pieces {
    const char* name;
    std::vector<std::string> pieces;
};

class WriteBehindPieces : public testing::TestWithParam<Pieces> {};

// Each piece is given in a buffer of its own, kept until the next write, as the rule is.
TEST_P(WriteBehindPieces, LandInTheFileWholeAndInOrder) {
    const support::Scratch scratch;
    const std::string path = scratch.file("out").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    std::string expected;
    {
        tools::WriteBehind writer(fd);
        for (const std::string& piece : GetParam().pieces) {
            writer.write(piece.data(), piece.size());
            expected += piece;
        }
        EXPECT_EQ(writer.wait(), 0);
    }
    ::close(fd);
    EXPECT_EQ(contents(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteBehindPieces,
    testing::Values(Pieces{"None", {}}, Pieces{"One", {"a line\n"}},
                    Pieces{"EmptyBetween", {"first\n", "", "second\n"}},
                    Pieces{"ManyLarge",
                           std::vector<std::string>(64, std::string(1U << 16U, 'x') + "\n")}),
    support::RowName());

TEST(WriteBehind, FullDeviceGivesItsReason) {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string piece(4096, 'x');
    {
        tools::WriteBehind writer(fd);
        writer.write(piece.data(), piece.size());
        EXPECT_EQ(writer.wait(), ENOSPC);
    }
    ::close(fd);
}

} // namespace
