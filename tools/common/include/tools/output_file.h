// A file a run writes. It is written to a temporary file beside the target and put in the
// target's place, in one step, only once every byte is written, so that a run that fails leaves an
// earlier result whole and two runs never mix. A target that exists and is not a regular file (a
// terminal, /dev/null, a FIFO) is written directly, and so is `-`, standard output. The first
// failed write is kept with its reason.
#pragma once

#include <array>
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
    // Writes out what is left and closes the file; WriteError naming the target and the reason
    // when a byte could not be written.
    void finish();
    // Puts the finished file in place of the target; WriteError when it cannot be.
    void put_in_place();

  private:
    // Buffered writes to a descriptor that remember the first error.
    class Buffer final : public std::streambuf {
      public:
        explicit Buffer(int fd);
        [[nodiscard]] int error() const { return error_; }

      protected:
        int_type overflow(int_type ch) override;
        std::streamsize xsputn(const char* data, std::streamsize size) override;
        int sync() override;

      private:
        bool write_all(const char* data, std::size_t size);
        bool drain();

        int fd_;
        int error_ = 0;
        std::array<char, 1U << 16U> space_{};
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
