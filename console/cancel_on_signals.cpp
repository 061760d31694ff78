/*
 * Routes three signals to one process-wide flag; the constructor saves the handlers it replaces
 * and the destructor puts them back.
 */
#include "console/cancel_on_signals.h"

namespace {

BackupCancel g_cancelRequested{false};

extern "C" void RequestCancel(int /*signal*/) { g_cancelRequested.store(true); }

} // namespace

CancelOnSignals::CancelOnSignals()
{
    // Cleared before the handlers go in, so an old request is forgotten but a new one is kept.
    g_cancelRequested.store(false);
    struct sigaction action {};
    action.sa_handler = RequestCancel;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &m_interrupt);
    sigaction(SIGTERM, &action, &m_terminate);
    sigaction(SIGHUP, &action, &m_hangup);
}

CancelOnSignals::~CancelOnSignals()
{
    sigaction(SIGINT, &m_interrupt, nullptr);
    sigaction(SIGTERM, &m_terminate, nullptr);
    sigaction(SIGHUP, &m_hangup, nullptr);
}

const BackupCancel& CancelOnSignals::Requested() { return g_cancelRequested; }
