/*
 * Blocks the two write signals for the calling thread and notes in m_ours which of them were
 * neither blocked nor pending before. The destructor takes those that are pending now and only
 * then restores the mask; the other way round, unblocking would deliver them.
 */
#include "toolkit/writesignals.h"

#include <pthread.h>

#include <cerrno>
#include <ctime>

namespace {

constexpr int kWriteSignals[] = {SIGPIPE, SIGXFSZ};

} // namespace

CWriteSignalGuard::CWriteSignalGuard()
{
    sigset_t writes;
    sigemptyset(&writes);
    for (const int signal : kWriteSignals)
        sigaddset(&writes, signal);
    pthread_sigmask(SIG_BLOCK, &writes, &m_previous);
    sigset_t pending;
    sigpending(&pending);
    sigemptyset(&m_ours);
    for (const int signal : kWriteSignals) {
        if (!sigismember(&m_previous, signal) && !sigismember(&pending, signal))
            sigaddset(&m_ours, signal);
    }
}

CWriteSignalGuard::~CWriteSignalGuard()
{
    // A caller may still read errno for the write that failed.
    const int saved = errno;
    sigset_t pending;
    sigpending(&pending);
    for (const int signal : kWriteSignals) {
        if (!sigismember(&m_ours, signal) || !sigismember(&pending, signal))
            continue;
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, signal);
        // Taken at once: it is pending, so nothing waits.
        const timespec now{};
        // Another signal's handler can interrupt the call, hence the retry on EINTR; any other
        // failure ends the loop.
        while (sigtimedwait(&one, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    errno = saved;
}
