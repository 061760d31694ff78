#pragma once
// What a backup run tells whoever shows it, and how it is asked to stop.
// The runner calls the observer on the thread it runs on; a graphical
// console runs the job on a worker thread and forwards each call to its
// own thread. Cancel may be asked from any thread (or a signal handler):
// the runner looks at it between two pieces of a file and unwinds as
// after a failure.

#include <atomic>
#include <cstdint>
#include <string>

enum class BackupOutcome {
    Complete = 0, // every file copied and verified
    Refused = 1,  // nothing was changed: the script or the instance did not allow the run
    Failed = 2,   // the run stopped part way; the states were put back
};

struct BackupResult {
    BackupOutcome outcome = BackupOutcome::Refused;
    std::string text;   // the result as the log's last line says it
    std::string folder; // the run folder, the tape, or the manifest beside the log
    std::string log;    // the log's path, empty when none could be made
    int ExitStatus() const { return static_cast<int>(outcome); }
};

class BackupProgress {
public:
    virtual ~BackupProgress() = default;
    virtual void OnPlan(size_t /*files*/, std::uint64_t /*bytes*/) {}
    // index counts from 0.
    virtual void OnFileStart(size_t /*index*/, const std::string& /*tablespace*/, const std::string& /*path*/) {}
    // Bytes of the current file handled since the last call.
    virtual void OnBytes(std::uint64_t /*bytes*/) {}
    virtual void OnFileDone(size_t /*index*/, const std::string& /*sha256*/, bool /*verified*/) {}
    virtual void OnStateChange(const std::string& /*text*/) {}
    // Every line the log gets, as written there (without its time stamp).
    virtual void OnLogLine(const std::string& /*line*/) {}
    virtual void OnFinish(const BackupResult& /*result*/) {}
};

// Set by whoever wants the run to stop.
using BackupCancel = std::atomic<bool>;
static_assert(BackupCancel::is_always_lock_free, "a signal handler sets it");
