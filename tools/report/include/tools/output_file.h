// A file a run writes. It is written to a temporary file beside the target and put in the
// target's place, in one step, only once every byte is written, so that a run that fails leaves an
// earlier result whole and two runs never mix. A target that exists and is not a regular file (a
// terminal, /dev/null, a FIFO) is written directly, and so is `-`, standard output. A target that
// is a symbolic link stands for what it names: that is written (a regular file beside itself,
// the link kept), never the link replaced. The first failed write is kept with its reason.
#pragma once

#include "tools/write_behind.h"

#include <array>
#include <cstddef>
#include <filesystem>
#include <ostream>
#include <streambuf>

namespace tools {

// Whether `target` is `-`, which names standard output.
bool is_standard_output(const std::filesystem::path& target);

class OutputFile {
  public:
    // WriteError when the file cannot be created.
    explicit OutputFile(std::filesystem::path target);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    OutputFile(OutputFile&&) = delete;
    OutputFile& operator=(OutputFile&&) = delete;
    // Removes the temporary file unless it was put in place.
    ~OutputFile();

    std::ostream& stream() { return out_; }
    // Writes out what is buffered when the target is written directly (a pipe, a terminal):
    // a reader sees it now. A temporary file is left to its buffer.
    void stream_out();
    // Writes out what is left and closes the file; WriteError naming the target and the reason
    // when a byte could not be written.
    void finish();
    // Puts the finished file in place of the target; WriteError when it cannot be.
    void put_in_place();

  private:
    // Buffered writes to a descriptor, made behind the run: one space is written out while the
    // other fills.
    class Buffer final : public std::streambuf {
      public:
        explicit Buffer(int fd);
        // Waits until every byte handed over is written; the reason of the first failed write,
        // or 0.
        int wait() { return writer_.wait(); }

      protected:
        int_type overflow(int_type ch) override;
        int sync() override;

      private:
        static constexpr std::size_t SPACE = std::size_t{1} << 20U;

        void hand_over();

        std::array<std::array<char, SPACE>, 2> spaces_{};
        std::size_t filling_ = 0;
        WriteBehind writer_; // ended before the spaces go
    };

    std::filesystem::path target_;
    bool direct_;
    std::filesystem::path written_; // the temporary file, or the target itself
    int fd_;
    Buffer buffer_;
    std::ostream out_;
    bool committed_ = false;
};

} // namespace tools
