#pragma once
// Ctrl-C, SIGTERM and SIGHUP ask a job (a backup run, a restore) to stop
// and put every state back, for as long as an object of this class lives;
// the earlier handlers come back afterwards. The handler only stores to a
// lock-free atomic.

#include <signal.h>

#include "jobs/backup_progress.h"

class CancelOnSignals {
public:
    CancelOnSignals();
    ~CancelOnSignals();
    CancelOnSignals(const CancelOnSignals&) = delete;
    CancelOnSignals& operator=(const CancelOnSignals&) = delete;

    // Set by the signals while this object lives.
    static const BackupCancel& Requested();

private:
    struct sigaction m_interrupt {};
    struct sigaction m_terminate {};
    struct sigaction m_hangup {};
};
