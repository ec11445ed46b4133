#include "served_board.h"

#include <cerrno>
#include <csignal>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace gdbtest {
namespace {

constexpr int GUARD_MS = 60'000;
constexpr int POLL_MS = 20;
constexpr std::string_view LISTENING = "listening on 127.0.0.1:";

} // namespace

ServedBoard::ServedBoard(const std::vector<std::string>& args) {
    std::vector<std::string> argv_text{BOARD_EMU};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    argv_text.emplace_back("--gdb");
    std::vector<char*> argv;
    argv.reserve(argv_text.size() + 1);
    for (std::string& a : argv_text) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int pipe_fds[2] = {-1, -1};
    if (pipe(pipe_fds) != 0) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(pipe_fds[1]);
    char buffer[256];
    pollfd p{pipe_fds[0], POLLIN, 0};
    while (said_.find('\n', said_.find(LISTENING)) == std::string::npos &&
           poll(&p, 1, GUARD_MS) > 0) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        said_.append(buffer, static_cast<size_t>(got));
    }
    close(pipe_fds[0]); // what board-emu says later goes nowhere
    const size_t at = said_.find(LISTENING);
    if (at != std::string::npos) {
        port_ = std::stoi(said_.substr(at + LISTENING.size()));
    }
}

ServedBoard::~ServedBoard() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> ServedBoard::wait() {
    for (int waited = 0; pid_ > 0 && waited < GUARD_MS; waited += POLL_MS) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        usleep(POLL_MS * 1000);
    }
    return std::nullopt;
}

} // namespace gdbtest
