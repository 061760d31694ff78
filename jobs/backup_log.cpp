/*
 * Sends a run's events to a log file and to the progress observer. The constructor creates the
 * file under a name not yet in use, Line tells the observer first and then writes, and Close syncs
 * and closes. The first failure stays in m_problem, where later ones do not replace it, and makes
 * Close return false. A log made without a file reaches the observer alone.
 */
#include "jobs/backup_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "tov/tovutility.h"

namespace {

std::string FormatNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    // The longer of the two formats used gives 20 characters and a NUL, so 32 are enough.
    char text[32];
    std::strftime(text, sizeof text, format, &utc);
    return text;
}

bool WriteAll(int fd, const std::string& bytes)
{
    // A write may take only part of the bytes, so each pass goes on where the last one stopped.
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += static_cast<size_t>(wrote);
    }
    return true;
}

} // namespace

std::string UtcStamp() { return FormatNow("%Y%m%dT%H%M%SZ"); }
std::string UtcTime() { return FormatNow("%Y-%m-%dT%H:%M:%SZ"); }

std::string SafeComponent(const std::string& name)
{
    std::string safe = name;
    for (char& ch : safe) {
        if (ch == '/' || ch == '\0')
            ch = '_';
    }
    if (safe.empty() || safe == "." || safe == "..")
        safe = "_";
    return safe;
}

BackupLog::BackupLog(const std::string& folder, const std::string& stem, BackupProgress& progress)
    : m_stamp(UtcStamp()), m_progress(progress)
{
    // A log names the instance's files and holds what the commands printed.
    if (const int error = TovUtility::MakePrivateFolders(folder))
        throw JobError("The log folder '" + folder + "' could not be made: " + std::strerror(error) +
                       ". Check that the console's home is writable.");
    const std::string base = folder + "/" + SafeComponent(stem) + "-" + m_stamp;
    // Two runs in one second get their own logs.
    for (int attempt = 1; !m_file; ++attempt) {
        m_path = base + (attempt == 1 ? "" : "-" + std::to_string(attempt)) + ".log";
        m_file =
            FileDescriptor(open(m_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0640));
        // Only a name already in use leads to another try, with the suffixes -2 to -100; other
        // errors raise at once.
        if (!m_file && (errno != EEXIST || attempt == 100))
            throw JobError::FromErrno("The log '" + m_path + "' could not be created");
    }
}

BackupLog::BackupLog(BackupProgress& progress) : m_stamp(UtcStamp()), m_progress(progress) {}

// The result is dropped here, so a caller that wants to know of lost lines calls Close itself
// first.
BackupLog::~BackupLog() { Close(); }

void BackupLog::Line(const std::string& text)
{
    std::string line = text;
    // Each break character is replaced on its own, so a CR LF pair becomes two bars.
    for (size_t at = 0; (at = line.find_first_of("\r\n", at)) != std::string::npos;)
        line.replace(at, 1, " | ");
    m_progress.OnLogLine(line);
    if (m_file && !WriteAll(m_file.Get(), UtcTime() + " " + line + "\n") && m_problem.empty())
        m_problem = "The log '" + m_path + "' lost a line: " + std::strerror(errno) + ".";
}

void BackupLog::State(const std::string& text)
{
    Line("state: " + text);
    m_progress.OnStateChange(text);
}

bool BackupLog::Close()
{
    if (m_file) {
        if (fsync(m_file.Get()) != 0 && m_problem.empty())
            m_problem = "The log '" + m_path + "' could not be synced: " + std::strerror(errno) + ".";
        if (!m_file.Close() && m_problem.empty())
            m_problem = "The log '" + m_path + "' could not be closed: " + std::strerror(errno) + ".";
    }
    return m_problem.empty();
}
