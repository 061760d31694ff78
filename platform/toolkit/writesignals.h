#pragma once
// While a guard lives, a write of this thread to a pipe whose reader has
// gone, or past the file-size limit, fails with EPIPE or EFBIG as every
// other refused write does, whatever the host program does with SIGPIPE
// and SIGXFSZ: the console programs ignore them (AfxIgnoreWriteSignals),
// but the module runs in any host that loads it, where either would end
// the process before it could say so or clean up. The two are blocked for
// the thread, and one that a write raised meanwhile is taken before the
// mask is given back; one that was pending or blocked before is the host's
// and stays. A guard is made and ended on the same thread.

#include <signal.h>

class CWriteSignalGuard {
public:
    CWriteSignalGuard();
    ~CWriteSignalGuard();
    CWriteSignalGuard(const CWriteSignalGuard&) = delete;
    CWriteSignalGuard& operator=(const CWriteSignalGuard&) = delete;

private:
    sigset_t m_previous{}; // the thread's mask before
    sigset_t m_ours{};     // neither pending nor blocked before: raised by this thread's writes
};
