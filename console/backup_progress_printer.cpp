/*
 * Turns a run's progress calls into console output, with at most one bar below the log. OnPlan
 * sets the totals and the start time that the bar's rate and time left are worked out from, so it
 * has to come before the byte counts. A log line erases the bar first and may draw it again
 * underneath.
 */
#include "console/backup_progress_printer.h"

#include <cstdio>
#include <ostream>
#include <string>

namespace {

std::string Mebibytes(std::uint64_t bytes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return text;
}

} // namespace

void BackupProgressPrinter::OnPlan(size_t files, std::uint64_t bytes)
{
    m_files = files;
    m_bytes = bytes;
    m_start = Clock::now();
}

void BackupProgressPrinter::OnBytes(std::uint64_t bytes)
{
    m_bytesDone += bytes;
    if (m_terminal && Clock::now() - m_lastDraw > std::chrono::milliseconds(200))
        DrawBar();
}

void BackupProgressPrinter::OnFileDone(size_t /*index*/, const std::string& /*sha256*/, bool /*verified*/)
{
    ++m_filesDone;
}

void BackupProgressPrinter::OnLogLine(const std::string& line)
{
    ClearBar();
    m_out << line << '\n';
    // No bar is drawn before the plan is known or once the last file is done.
    if (m_terminal && m_files > 0 && m_filesDone < m_files)
        DrawBar();
    m_out.flush();
}

void BackupProgressPrinter::OnFinish(const BackupResult& /*result*/)
{
    ClearBar();
    m_out.flush();
}

void BackupProgressPrinter::DrawBar()
{
    m_lastDraw = Clock::now();
    const double seconds = std::chrono::duration<double>(m_lastDraw - m_start).count();
    const double rate = seconds > 0 ? static_cast<double>(m_bytesDone) / seconds : 0;
    // A plan of zero bytes counts as complete, which avoids dividing by zero.
    const double part = m_bytes ? static_cast<double>(m_bytesDone) / static_cast<double>(m_bytes) : 1.0;
    constexpr int kWidth = 24;
    const int filled = static_cast<int>(part * kWidth + 0.5);
    // More bytes than planned would push filled past 24; the cap keeps the second length from
    // going below zero.
    std::string bar = "[" + std::string(static_cast<size_t>(std::min(filled, kWidth)), '#') +
                      std::string(static_cast<size_t>(kWidth - std::min(filled, kWidth)), '.') + "]";
    char left[32] = "--:--";
    // The subtraction is unsigned and would wrap if more were done than planned. With 100 MiB left
    // at 0.8 MiB/s, 125 seconds show as 2:05.
    if (rate > 0 && m_bytes >= m_bytesDone) {
        const auto remaining = static_cast<long>(static_cast<double>(m_bytes - m_bytesDone) / rate);
        std::snprintf(left, sizeof left, "%ld:%02ld", remaining / 60, remaining % 60);
    }
    m_out << "\r\033[K" << bar << ' ' << m_filesDone << '/' << m_files << " files  " << Mebibytes(m_bytesDone) << '/'
          << Mebibytes(m_bytes) << "  " << Mebibytes(static_cast<std::uint64_t>(rate)) << "/s  " << left << " left"
          << std::flush;
    m_barShown = true;
}

void BackupProgressPrinter::ClearBar()
{
    if (!m_barShown)
        return;
    m_out << "\r\033[K";
    m_barShown = false;
}
