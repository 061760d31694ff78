#pragma once
// The log of one backup run: <folder>/<stem>-<UTC stamp>.log, created
// exclusively (never an earlier run's log, never through a planted link),
// one line per event with its UTC time, each written to the file at once
// so that a killed runner leaves every line it reached.

#include <string>

#include "jobs/backup_progress.h"
#include "jobs/joberror.h"

class BackupLog {
public:
    // Creates the folder when missing; raises JobError when the log cannot be made.
    BackupLog(const std::string& folder, const std::string& stem, BackupProgress& progress);
    // A log that only tells the progress, for a dry run (which leaves no trace).
    explicit BackupLog(BackupProgress& progress);
    ~BackupLog();
    BackupLog(const BackupLog&) = delete;
    BackupLog& operator=(const BackupLog&) = delete;

    const std::string& Path() const { return m_path; }
    // The stamp in the log's name (also used for the run folder).
    const std::string& Stamp() const { return m_stamp; }

    // Writes the line (a line break inside it is shown as " | "). A write that
    // fails is remembered and reported by Close, never lost in silence.
    void Line(const std::string& text);
    // A state set or put back: logged as "state: text" and told to the progress.
    void State(const std::string& text);
    // Syncs and closes; false (after noting why in Problem) when a line was lost.
    bool Close();
    const std::string& Problem() const { return m_problem; }

private:
    std::string m_path;
    std::string m_stamp;
    FileDescriptor m_file;
    BackupProgress& m_progress;
    std::string m_problem;
};

// "20261224T023012Z" for now.
std::string UtcStamp();
// "2026-12-24T02:30:12Z" for now.
std::string UtcTime();
// A name made safe for one path component: '/' and NUL become '_', and
// "." or ".." or an empty name become "_".
std::string SafeComponent(const std::string& name);
