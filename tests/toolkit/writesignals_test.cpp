// The guard around a writer's stream, in a child with the default action
// of SIGPIPE: a write to a pipe nobody reads any more fails with EPIPE and
// leaves nothing behind, while a SIGPIPE the host had pending or blocked
// before stays the host's.

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/childprocess.h"
#include "toolkit/writesignals.h"

namespace {

// Writes to a pipe whose reader is gone; the errno of the write.
int WriteToBrokenPipe()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return -1;
    ::close(ends[0]);
    const int error = ::write(ends[1], "x", 1) < 0 ? errno : 0;
    ::close(ends[1]);
    return error;
}

bool Pending(int signal)
{
    sigset_t pending;
    return ::sigpending(&pending) == 0 && sigismember(&pending, signal);
}

bool Blocked(int signal)
{
    sigset_t mask;
    return ::pthread_sigmask(SIG_BLOCK, nullptr, &mask) == 0 && sigismember(&mask, signal);
}

TEST(WriteSignalGuard, TakesOnlyTheSignalItsWritesRaised)
{
    struct Case {
        const char* what;
        bool blockedBefore;
        bool pendingBefore;
        bool pendingAfter;
    };
    for (const Case c : {
             Case{.what = "nothing before", .blockedBefore = false, .pendingBefore = false, .pendingAfter = false},
             Case{.what = "blocked by the host", .blockedBefore = true, .pendingBefore = false, .pendingAfter = true},
             Case{.what = "pending for the host", .blockedBefore = true, .pendingBefore = true, .pendingAfter = true},
         }) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RunInChild([c] {
                      ::signal(SIGPIPE, SIG_DFL);
                      sigset_t pipe;
                      sigemptyset(&pipe);
                      sigaddset(&pipe, SIGPIPE);
                      if (c.blockedBefore)
                          ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
                      if (c.pendingBefore)
                          ::raise(SIGPIPE);
                      int error = 0;
                      {
                          const CWriteSignalGuard guard;
                          errno = 0;
                          error = WriteToBrokenPipe();
                      }
                      if (error != EPIPE)
                          return "the write gave errno " + std::to_string(error);
                      if (Blocked(SIGPIPE) != c.blockedBefore)
                          return std::string("the mask was not given back as it was");
                      if (Pending(SIGPIPE) != c.pendingAfter)
                          return std::string(c.pendingAfter ? "the host's signal was taken" : "a signal is left");
                      return std::string();
                  }),
                  "");
    }
}

} // namespace
