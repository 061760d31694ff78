#pragma once
// Shows a backup run in the console: every log line as it is written and,
// on a terminal, a progress bar under them (files, bytes, rate, time
// left) redrawn in place. Not on a terminal, the lines alone.

#include <chrono>
#include <cstdint>
#include <iosfwd>

#include "jobs/backup_progress.h"

class BackupProgressPrinter : public BackupProgress {
public:
    BackupProgressPrinter(std::ostream& out, bool terminal) : m_out(out), m_terminal(terminal) {}

    void OnPlan(size_t files, std::uint64_t bytes) override;
    void OnBytes(std::uint64_t bytes) override;
    void OnFileDone(size_t index, const std::string& sha256, bool verified) override;
    void OnLogLine(const std::string& line) override;
    void OnFinish(const BackupResult& result) override;

private:
    void DrawBar();
    void ClearBar();

    using Clock = std::chrono::steady_clock;
    std::ostream& m_out;
    bool m_terminal;
    bool m_barShown = false;
    size_t m_files = 0;
    size_t m_filesDone = 0;
    std::uint64_t m_bytes = 0;
    std::uint64_t m_bytesDone = 0;
    Clock::time_point m_start{};
    Clock::time_point m_lastDraw{};
};
