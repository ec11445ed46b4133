#include "tools/output_file.h"

#include "tools/errors.h"
#include "tools/interrupt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace tools {
namespace {

[[noreturn]] void cannot_write(const std::filesystem::path& target, int error) {
    const std::string name = is_standard_output(target) ? "standard output" : target.string();
    throw WriteError("cannot write " + name + ": " + std::generic_category().message(error));
}

bool is_special(const std::filesystem::path& target) {
    if (is_standard_output(target)) {
        return true;
    }
    std::error_code error;
    const auto status = std::filesystem::status(target, error);
    return !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
}

// A new, empty file beside `target`, open for writing, with the permissions a file created
// there would get.
int create_beside(const std::filesystem::path& target, std::filesystem::path& created) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";
    const std::string pattern = (dir / ("." + target.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        cannot_write(target, errno);
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
    created = name.data();
    return fd;
}

// A FIFO opens for writing only once it has a reader. The open does not block (a blocking one
// would be restarted after SIGINT and never end): it is tried again until a reader comes or a
// signal ends the tool.
int open_fifo(const std::filesystem::path& target) {
    constexpr useconds_t RETRY_US = 10'000;
    for (;;) {
        const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        if (errno != ENXIO) {
            cannot_write(target, errno);
        }
        if (const int signal = interrupt_signal(); signal != 0) {
            throw Interrupted(std::string(signal_name(signal)) + " while " + target.string() +
                                  " waited for a reader",
                              signal);
        }
        ::usleep(RETRY_US);
    }
}

int open_direct(const std::filesystem::path& target) {
    std::error_code error;
    if (std::filesystem::is_fifo(target, error)) {
        return open_fifo(target);
    }
    const int fd = is_standard_output(target)
                       ? ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0)
                       : ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
        cannot_write(target, errno);
    }
    return fd;
}

// Puts `written` in the place of `target`. An existing target is exchanged with the new file and
// then removed: renaming over it would make the file system write the new file's data out
// first (ext4 does so for a file renamed over another), which takes longer than the run.
std::error_code replace(const std::filesystem::path& written, const std::filesystem::path& target) {
    if (::renameat2(AT_FDCWD, written.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        std::error_code ignored;
        std::filesystem::remove(written, ignored); // the earlier result, under the other name now
        return {};
    }
    std::error_code error;
    std::filesystem::rename(written, target, error); // no target, or no exchange here
    return error;
}

// What an output path names: a symlink's target (written in its place, the link kept), resolved
// as far as it can be; `-` and any other path as they are.
std::filesystem::path resolved(std::filesystem::path target) {
    std::error_code error;
    if (is_standard_output(target) || !std::filesystem::is_symlink(target, error)) {
        return target;
    }
    const bool names_something = std::filesystem::exists(std::filesystem::status(target, error));
    std::filesystem::path real = std::filesystem::weakly_canonical(target, error);
    // A link to what has no path of its own (a pipe behind /proc/self/fd/1) is opened through it.
    if (error || (names_something && !std::filesystem::exists(real, error))) {
        return target;
    }
    return real;
}

} // namespace

bool is_standard_output(const std::filesystem::path& target) {
    return target == "-";
}

OutputFile::Buffer::Buffer(int fd) : writer_(fd) {
    setp(spaces_[0].data(), spaces_[0].data() + SPACE);
}

// The space filled goes to the writer, and the other, written out by now, fills next.
void OutputFile::Buffer::hand_over() {
    writer_.write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
    filling_ = 1 - filling_;
    char* const space = spaces_.at(filling_).data();
    setp(space, space + SPACE);
}

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type ch) {
    hand_over();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        sputc(traits_type::to_char_type(ch));
    }
    return traits_type::not_eof(ch);
}

int OutputFile::Buffer::sync() {
    hand_over();
    return writer_.wait() == 0 ? 0 : -1;
}

OutputFile::OutputFile(std::filesystem::path target)
    : target_(resolved(std::move(target))), direct_(is_special(target_)),
      fd_(direct_ ? open_direct(target_) : create_beside(target_, written_)), buffer_(fd_),
      out_(&buffer_) {}

OutputFile::~OutputFile() {
    (void)buffer_.wait(); // the writer is done with the descriptor
    if (fd_ >= 0) {
        ::close(fd_);
    }
    if (!committed_ && !direct_) {
        std::error_code ignored;
        std::filesystem::remove(written_, ignored);
    }
}

void OutputFile::stream_out() {
    if (direct_) {
        out_.flush(); // a failure is kept, and named by finish()
    }
}

void OutputFile::finish() {
    out_.flush();
    if (const int error = buffer_.wait(); error != 0) {
        cannot_write(target_, error);
    }
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        cannot_write(target_, errno);
    }
}

void OutputFile::put_in_place() {
    if (!direct_) {
        if (const std::error_code error = replace(written_, target_)) {
            cannot_write(target_, error.value());
        }
    }
    committed_ = true;
}

} // namespace tools
