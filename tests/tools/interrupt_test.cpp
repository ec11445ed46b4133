// The tools' signal handling in a child process of its own: the first signal of a kind is only
// noted (the run then ends as it stands), a second of the same kind ends the process as its
// default would, and one of another kind is noted again.
#include "tools/interrupt.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tools {
namespace {

// The status of a child that catches interrupts and raises `first`, then `second`, exiting with
// the signal it has received after them.
int child_status(int first, int second) {
    const pid_t child = fork();
    if (child == 0) {
        catch_interrupts();
        (void)raise(first);
        (void)raise(second);
        _exit(interrupt_signal());
    }
    int status = 0;
    (void)waitpid(child, &status, 0);
    return status;
}

TEST(Interrupts, ASecondSignalOfAKindEndsTheProcess) {
    const int twice = child_status(SIGINT, SIGINT);
    EXPECT_TRUE(WIFSIGNALED(twice) && WTERMSIG(twice) == SIGINT) << twice;
    const int two_kinds = child_status(SIGINT, SIGTERM);
    EXPECT_TRUE(WIFEXITED(two_kinds) && WEXITSTATUS(two_kinds) == SIGTERM) << two_kinds;
}

} // namespace
} // namespace tools
