/*
 * Turns the check of a run folder or a tape stream into one report: the verdict flags, the counts,
 * a line for each agreeing file and a single problem text.
 */
#include "jobs/verify_backup.h"

#include "jobs/backup_check.h"

namespace {

// Past this many, the rest are counted: the first ones show what happened to the backup.
constexpr size_t kDisagreementsShown = 40;

VerifyReport Report(const BackupCheck& check)
{
    VerifyReport report;
    report.ok = check.Whole();
    // Keeps the two flags apart: filesOnly stays false when ok is true.
    report.filesOnly = check.FilesAgree() && !check.Whole();
    report.files = check.files;
    report.bytes = check.bytes;
    report.lines = check.agreeing;
    const std::vector<std::string>& found = check.disagreements;
    if (found.size() == 1)
        report.problem = found.front();
    else if (found.size() > 1) {
        report.problem = std::to_string(found.size()) + " things disagree:";
        for (size_t i = 0; i < found.size() && i < kDisagreementsShown; ++i)
            report.problem += "\n  " + found[i];
        // With 43 disagreements, 40 are listed and the text ends "and 3 more."
        if (found.size() > kDisagreementsShown)
            report.problem += "\n  and " + std::to_string(found.size() - kDisagreementsShown) + " more.";
    }
    return report;
}

} // namespace

VerifyReport VerifyRunFolder(const std::string& folder) { return Report(CheckRunFolder(folder)); }

VerifyReport VerifyTapeStream(const std::string& device) { return Report(CheckTapeStream(device)); }
