/*
 * Changes the instance's states for a run and changes them back. Each setter runs a repository key
 * and records the key that undoes it; the records form a stack, so the last state set is the first
 * put back. States are marked with this process's number, and RecoverLeftStates goes by such marks
 * to find what a killed run left. It must run with the lock held and before this run sets any
 * state, because it does not tell this run's own mark from another's.
 */
#include "jobs/backup_states.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lumsql/comazses.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"

namespace {

void RunKey(CoMazSes& session, const std::string& key, const std::vector<std::string>& parameters)
{
    LumParamSet params;
    for (const std::string& parameter : parameters)
        params.AddItem(CString(parameter));
    try {
        session.DoVoidSQLAction(CString(key), &params, nullptr);
    } catch (const COleDispatchException& refused) {
        throw JobError(refused.m_strDescription.str());
    }
}

std::string Pid() { return std::to_string(getpid()); }

} // namespace

// Signal 0 delivers nothing and only asks whether the process exists. Only ESRCH counts as gone:
// EPERM means it runs but may not be signalled. process must be above 0, since kill takes 0 as the
// caller's own group.
bool RunProcessIsGone(long long process) { return kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH; }

std::string LeftByRun(long long process)
{
    return "the backup run of process " + std::to_string(process) +
           (RunProcessIsGone(process) ? ", which is gone" : ", which no longer holds the lock");
}

BackupStates::BackupStates(CoMazSes& session, BackupLog& log) : m_session(session), m_log(log) {}

BackupStates::~BackupStates() { PutBackAll(); }

void BackupStates::Set(const std::string& key, std::vector<std::string> parameters, const std::string& description,
                       Undo undo)
{
    // Run first: if the key is refused, no undo is recorded, and nothing is put back that was not
    // set.
    RunKey(m_session, key, parameters);
    m_log.State(description);
    m_set.push_back(std::move(undo));
}

void BackupStates::CloseInstance()
{
    Set("CloseInstance", {Pid()}, "closed the instance for the run", {"OpenInstance", {}, "opened the instance again"});
}

void BackupStates::TakeOffline(const std::string& tablespace)
{
    Set("TakeTablespaceOffline", {tablespace, Pid()}, "took the tablespace " + tablespace + " offline",
        {"BringTablespaceOnline", {tablespace}, "brought the tablespace " + tablespace + " online again"});
}

void BackupStates::BeginBackup(const std::string& tablespace)
{
    Set("BeginTablespaceBackup", {tablespace, Pid()}, "began the backup of the tablespace " + tablespace,
        {"EndTablespaceBackup", {tablespace}, "ended the backup of the tablespace " + tablespace});
}

void BackupStates::Run(const Undo& undo)
{
    RunKey(m_session, undo.key, undo.parameters);
    m_log.State(undo.description);
}

void BackupStates::PutBackLast()
{
    // At least one state must be set. The undo is dropped only after it went through, so a refused
    // one stays for PutBackAll to try again.
    const Undo undo = m_set.back();
    Run(undo);
    m_set.pop_back();
}

std::vector<std::string> BackupStates::PutBackAll()
{
    std::vector<std::string> problems;
    while (!m_set.empty()) {
        const Undo undo = m_set.back();
        // Dropped before it is run, unlike in PutBackLast: a refused undo is tried once here and
        // the loop goes on to the rest.
        m_set.pop_back();
        try {
            Run(undo);
        } catch (...) {
            // The runner puts "a state " in front of this text, so it must read on from there.
            const std::string problem = "could not be put back (" + undo.description + "): " + CurrentFailureText() +
                                        " Put it back by hand with the statement of " + undo.key + ".";
            m_log.State(problem);
            problems.push_back(problem);
        }
    }
    return problems;
}

bool LeftStateFilter::Takes(const std::string& tablespace) const
{
    return tablespaces.empty() || std::find(tablespaces.begin(), tablespaces.end(), tablespace) != tablespaces.end();
}

size_t BackupStates::RecoverLeftStates(CoMazSes& session, BackupLog& log, const LeftStateFilter& filter)
{
    // The caller holds the lock, and every run holds it while its states are
    // set: a state marked with another process is left over, whether that
    // process is gone or its number was given to another program since.
    // A state set by hand (no process) is the person's, and stays.
    LumInstance& instance = session.Instance();
    size_t putBack = 0;
    const LumInstance::State state = instance.CurrentState();
    if (!state.open && state.process > 0 && filter.TakesInstance()) {
        RunKey(session, "OpenInstance", {});
        log.State("recovered: the instance was left closed by " + LeftByRun(state.process) + "; opened it again");
        ++putBack;
    }
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        if (tablespace.status == "ONLINE" || tablespace.statusProcess <= 0 || !filter.Takes(tablespace.name))
            continue;
        // Whatever is neither ONLINE nor OFFLINE is taken for a tablespace in backup.
        const bool offline = tablespace.status == "OFFLINE";
        RunKey(session, offline ? "BringTablespaceOnline" : "EndTablespaceBackup", {tablespace.name});
        log.State("recovered: the tablespace " + tablespace.name + " was left " + (offline ? "offline" : "in backup") +
                  " by " + LeftByRun(tablespace.statusProcess) + "; " +
                  (offline ? "brought it online" : "ended its backup"));
        ++putBack;
    }
    return putBack;
}
