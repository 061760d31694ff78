/*
 * Decides which backup run folders in a destination have outlived a keep-last or keep-days rule,
 * and removes them. PlanExpiry lists the destination and gives each entry a verdict with a reason,
 * changing nothing on the disk; CarryOutExpiry then acts on the Expired and Leftover verdicts
 * alone. An Expired run is checked again, renamed aside and only then deleted, so a removal cut
 * short can be recognised and finished by a later plan. ExpireAfterRun joins the two after a
 * complete backup and puts what happened into the log and the run history. Entries are reached
 * relative to open folder descriptors and links among them are not followed.
 */
#include "jobs/retention.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <tuple>

#include "jobs/backup_log.h"
#include "jobs/backup_runner.h"
#include "jobs/joberror.h"
#include "jobs/manifest.h"
#include "jobs/run_recorder.h"
#include "toolkit/failure_text.h"

namespace {

// RemoveRun adds this suffix before it deletes anything. ReadRunName refuses a name that ends in
// it, so a half-removed folder cannot count as a run; PlanExpiry cuts the suffix off to find such
// leftovers.
constexpr const char* kExpiring = ".expiring";
// 256 MiB, in bytes: the most ReadSmallFile will allocate for one file.
constexpr std::uint64_t kLargestManifest = 256u << 20;
constexpr unsigned kLargestCount = 100000;
// A run folder holds tablespace folders of files; nothing deeper is ever written.
constexpr int kDeepestFolder = 16;

// "20261224T023012Z" (with "-N" after it) at the end of the name, after
// "<instance>-": its time and its N (1 without one).
struct RunName {
    std::time_t time = 0;
    // Not a clock second but the N of the name: it orders runs whose names carry the same time, so
    // a name with "-2" is newer than the one without a suffix.
    int second = 1;
};

// False for an empty text, so callers may index the first character or convert to a number after
// it.
bool Digits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// For an instance whose safe form is "PROD", "PROD-20261224T023012Z-2" gives that UTC time and
// second = 2. Any other form gives nullopt, and PlanExpiry then leaves the folder alone.
std::optional<RunName> ReadRunName(const std::string& name, const std::string& instance)
{
    const std::string prefix = SafeComponent(instance) + "-";
    if (!name.starts_with(prefix))
        return std::nullopt;
    const std::string_view rest = std::string_view(name).substr(prefix.size());
    // YYYYMMDDTHHMMSSZ
    if (rest.size() < 16 || !Digits(rest.substr(0, 8)) || rest[8] != 'T' || !Digits(rest.substr(9, 6)) ||
        rest[15] != 'Z')
        return std::nullopt;
    RunName run;
    if (rest.size() > 16) {
        // When the name ends right after position 16 this is empty rather than out of range, and
        // Digits refuses it before number[0] is read. What passes is 1 to 999 without a leading
        // zero.
        const std::string_view number = rest.substr(17);
        if (rest[16] != '-' || !Digits(number) || number.size() > 3 || number[0] == '0')
            return std::nullopt;
        run.second = std::stoi(std::string(number));
    }
    // Every position read through this was checked to be a digit above, so stoi cannot throw.
    const auto field = [&](size_t at, size_t length) { return std::stoi(std::string(rest.substr(at, length))); };
    std::tm utc{};
    // tm counts years from 1900 and months from 0: 2026 becomes 126 and month 12 becomes 11.
    utc.tm_year = field(0, 4) - 1900;
    utc.tm_mon = field(4, 2) - 1;
    utc.tm_mday = field(6, 2);
    utc.tm_hour = field(9, 2);
    utc.tm_min = field(11, 2);
    utc.tm_sec = field(13, 2);
    if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
        utc.tm_sec > 60)
        return std::nullopt;
    // timegm reads the fields as UTC, as the Z says; mktime would shift the run's age by the local
    // time zone.
    run.time = timegm(&utc);
    return run;
}

// Failures are worded to follow a folder's name ("its MANIFEST ..."), because WhyNotWhole hands
// the text on as the reason.
std::string ReadSmallFile(int folder, const char* name)
{
    // O_NONBLOCK keeps the open from hanging on a FIFO of this name, and O_NOFOLLOW refuses a
    // link. The type is then checked on the open descriptor, so it is the type of the very file
    // that gets read.
    const FileDescriptor file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        throw JobError("its " + std::string(name) + " is not a file that can be read");
    if (static_cast<std::uint64_t>(status.st_size) > kLargestManifest)
        throw JobError("its " + std::string(name) + " is far larger than a manifest");
    std::string text(static_cast<size_t>(status.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(file.Get(), text.data() + done, text.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        // A read of 0 here means the file became shorter after its size was taken. That is a
        // failure, since the rest of the text would be zero bytes.
        if (got <= 0)
            throw JobError("its " + std::string(name) + " could not be read to its end");
        done += static_cast<size_t>(got);
    }
    return text;
}

bool Exists(int folder, const char* name)
{
    struct stat status {};
    return fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
}

// Why the entry is no whole run folder of the instance; empty when it is one.
std::string WhyNotWhole(int destination, const std::string& name, const std::string& instance)
{
    struct stat status {};
    if (fstatat(destination, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return std::string("it cannot be looked at: ") + std::strerror(errno);
    if (S_ISLNK(status.st_mode))
        return "a link, never followed";
    if (!S_ISDIR(status.st_mode))
        return "not a folder";
    // From here on the checks go through this descriptor, so they all look at one folder even if
    // the name is given to another meanwhile.
    const FileDescriptor folder(openat(destination, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return std::string("it cannot be opened: ") + std::strerror(errno);
    // Asked before MANIFEST, so a folder that holds both counts as a failed run.
    if (Exists(folder.Get(), "MANIFEST.partial"))
        return "a failed run: it holds MANIFEST.partial";
    if (!Exists(folder.Get(), "MANIFEST"))
        return "it holds no MANIFEST";
    try {
        std::vector<std::string> disagreements;
        const Manifest manifest = ReadManifest(ReadSmallFile(folder.Get(), "MANIFEST"), disagreements);
        if (!disagreements.empty())
            return "its MANIFEST does not check: " + disagreements.front();
        // The folder's name is not enough: the manifest must name the instance too, compared here
        // as given and not in its SafeComponent form.
        if (manifest.instance != instance)
            return "its MANIFEST names the instance " + manifest.instance + ", not " + instance;
    } catch (const JobError& unreadable) {
        // An unreadable manifest becomes a reason to leave this one folder, and the plan goes on
        // with the others.
        return unreadable.what();
    }
    return "";
}

// A folder that passed both ReadRunName and WhyNotWhole. The name leads back to its verdict once
// the runs are sorted.
struct WholeRun {
    std::string name;
    RunName when;
    bool justMade = false;
};

// Compares device and inode, so it does not matter how the path of the run just made was spelled.
bool SameFile(int folder, const std::string& name, const struct stat& other)
{
    struct stat status {};
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && status.st_dev == other.st_dev &&
           status.st_ino == other.st_ino;
}

// Without O_NOFOLLOW, unlike the opens of entries: the destination itself may be a link to a
// folder.
FileDescriptor OpenDestination(const std::string& destination)
{
    FileDescriptor folder(open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        throw JobError::FromErrno("The destination folder '" + destination + "' cannot be read");
    return folder;
}

// Returns the complete list before the caller acts, so RemoveTree does not delete from a folder
// while it is being listed.
std::vector<std::string> EntriesOf(int folder, const std::string& path)
{
    // closedir also closes the descriptor it was given, so the listing gets a duplicate and the
    // caller's stays open.
    const int copy = fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* listing = copy < 0 ? nullptr : fdopendir(copy);
    if (!listing) {
        if (copy >= 0)
            close(copy);
        throw JobError::FromErrno("The folder '" + path + "' cannot be listed");
    }
    // The duplicate shares its read position with the caller's descriptor; after an earlier
    // listing it would start at the end.
    rewinddir(listing);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
    }
    // Saved first, because closedir may change errno.
    const int error = errno;
    closedir(listing);
    if (error != 0)
        throw JobError::FromErrno("The folder '" + path + "' could not be listed to its end", error);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the folder name inside parent with everything in it, never
// following a link (a link is removed as the link it is).
void RemoveTree(int parent, const std::string& name, const std::string& path, int depth)
{
    // The run folder is depth 0, so sixteen levels below it are accepted and the seventeenth is
    // refused before it is opened. This also bounds the descriptors held, one for each level.
    if (depth > kDeepestFolder)
        throw JobError("The folder '" + path + "' goes deeper than a run folder does; it was left as it is.");
    const FileDescriptor folder(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        throw JobError::FromErrno("The folder '" + path + "' could not be opened to be removed");
    // The first failure throws and leaves the rest in place. What is gone stays gone, and the
    // remainder keeps its ".expiring" name for a later plan to pick up.
    for (const std::string& entry : EntriesOf(folder.Get(), path)) {
        struct stat status {};
        if (fstatat(folder.Get(), entry.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw JobError::FromErrno("'" + path + "/" + entry + "' could not be looked at");
        if (S_ISDIR(status.st_mode))
            RemoveTree(folder.Get(), entry, path + "/" + entry, depth + 1);
        else if (unlinkat(folder.Get(), entry.c_str(), 0) != 0)
            throw JobError::FromErrno("'" + path + "/" + entry + "' could not be removed");
    }
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0)
        throw JobError::FromErrno("The folder '" + path + "' could not be removed");
}

void SyncOrThrow(int folder, const std::string& path)
{
    if (fsync(folder) != 0)
        throw JobError::FromErrno("The folder '" + path + "' could not be synced to the disk");
}

// Renames the run aside, then removes it: a folder cut short is never taken for a whole run.
void RemoveRun(int destination, const std::string& path, const std::string& name, const std::string& instance)
{
    // Time may have passed since the plan was made, so the run must still pass the same check just
    // before it goes.
    const std::string whyNot = WhyNotWhole(destination, name, instance);
    if (!whyNot.empty())
        throw JobError("'" + path + "/" + name + "' is no longer a whole run (" + whyNot + "); it was left.");
    const std::string aside = name + kExpiring;
    // RENAME_NOREPLACE makes this fail when the aside name is already taken, instead of replacing
    // what is there.
    if (renameat2(destination, name.c_str(), destination, aside.c_str(), RENAME_NOREPLACE) != 0)
        throw JobError::FromErrno("'" + path + "/" + name + "' could not be renamed to '" + aside + "'");
    // The new name must be on the disk before the first file is deleted; otherwise a crash could
    // bring the folder back under its run name with files missing.
    SyncOrThrow(destination, path);
    RemoveTree(destination, aside, path + "/" + aside, 0);
    SyncOrThrow(destination, path);
}

std::string Plural(size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

std::string DescribeRule(const RetentionRule& rule)
{
    return std::string(rule.kind == RetentionRule::Kind::KeepLast ? "--keep-last " : "--keep-days ") +
           std::to_string(rule.count);
}

std::optional<unsigned> RetentionCount(const std::string& text)
{
    // Six digits at most keeps stoul from overflowing; "100000" is accepted, "100001" and "0" are
    // refused below.
    if (!Digits(text) || text.size() > 6)
        return std::nullopt;
    const unsigned long count = std::stoul(text);
    if (count == 0 || count > kLargestCount)
        return std::nullopt;
    return static_cast<unsigned>(count);
}

ExpiryPlan PlanExpiry(const std::string& destination, const std::string& instance, const RetentionRule& rule,
                      std::time_t now, const std::string& justMade)
{
    ExpiryPlan plan{destination, instance, rule, {}};
    const FileDescriptor folder = OpenDestination(destination);
    struct stat made {};
    // With no path given, or one that cannot be looked at, no run is marked as just made and the
    // rule alone decides.
    const bool knowsMade = !justMade.empty() && lstat(justMade.c_str(), &made) == 0;
    std::vector<WholeRun> runs;
    for (const std::string& name : EntriesOf(folder.Get(), destination)) {
        // Starts as Left, so each early continue below leaves the folder untouched with its
        // reason. The reference holds only for this round, as the next emplace_back may move the
        // verdicts.
        FolderVerdict& verdict = plan.folders.emplace_back(FolderVerdict{name, FolderFate::Left, ""});
        if (name.ends_with(".incomplete")) {
            verdict.reason = "an unfinished run";
            continue;
        }
        if (name.ends_with(kExpiring)) {
            struct stat status {};
            const std::string run = name.substr(0, name.size() - std::strlen(kExpiring));
            // Only the name and the type are checked: the interrupted removal may already have
            // deleted the MANIFEST.
            if (ReadRunName(run, instance) && fstatat(folder.Get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISDIR(status.st_mode)) {
                verdict.fate = FolderFate::Leftover;
                verdict.reason = "a removal that was cut short";
            } else {
                verdict.reason = "not a run folder of " + instance;
            }
            continue;
        }
        const std::optional<RunName> when = ReadRunName(name, instance);
        if (!when) {
            verdict.reason = "not a run folder of " + instance;
            continue;
        }
        if (verdict.reason = WhyNotWhole(folder.Get(), name, instance); !verdict.reason.empty())
            continue;
        runs.push_back({name, *when, knowsMade && SameFile(folder.Get(), name, made)});
    }
    // Newest first; a second run in the same second is the newer.
    std::sort(runs.begin(), runs.end(), [](const WholeRun& a, const WholeRun& b) {
        return std::tie(a.when.time, a.when.second) > std::tie(b.when.time, b.when.second);
    });
    // Keep-days 7 reaches back 604800 seconds from now, and a run exactly that old is still
    // inside.
    const std::time_t windowStart = now - static_cast<std::time_t>(rule.count) * 24 * 3600;
    // Keep-days also keeps the newest run before the window. With 7 days and runs 2, 9 and 12 days
    // old, the first is inside the window, the second is kept as the newest older one, and the
    // third expires.
    bool keptOneOlder = false;
    for (size_t index = 0; index < runs.size(); ++index) {
        const WholeRun& run = runs[index];
        std::string kept;
        // Comes before the rule, so the run just made stays even when a clock set back sorts it
        // behind older ones. It still takes up its index for keep-last.
        if (run.justMade) {
            kept = "the run just made";
        } else if (rule.kind == RetentionRule::Kind::KeepLast) {
            if (index < rule.count)
                kept = rule.count == 1 ? "the newest run" : "one of the " + std::to_string(rule.count) + " newest runs";
        } else if (run.when.time >= windowStart) {
            kept = "made in the last " + Plural(rule.count, "day", "days");
        } else if (!keptOneOlder) {
            kept = "the newest run older than " + Plural(rule.count, "day", "days");
        }
        // Set only after this run was judged, or it would lose the place meant for it. A run just
        // made that lies before the window uses up that place too.
        if (rule.kind == RetentionRule::Kind::KeepDays && run.when.time < windowStart)
            keptOneOlder = true;
        // Looked up by name because sorting changed the order; each run was added along with its
        // verdict, so the search finds one.
        FolderVerdict& verdict =
            *std::find_if(plan.folders.begin(), plan.folders.end(),
                          [&](const FolderVerdict& folderVerdict) { return folderVerdict.name == run.name; });
        verdict.fate = kept.empty() ? FolderFate::Expired : FolderFate::Kept;
        verdict.reason = kept.empty() ? "beyond " + DescribeRule(rule) : kept;
    }
    return plan;
}

// Tries each planned removal on its own: a failure is noted in its outcome and the next folder
// still gets its turn.
std::vector<RemovalOutcome> CarryOutExpiry(const ExpiryPlan& plan, const std::function<void(const std::string&)>& said)
{
    std::vector<RemovalOutcome> outcomes;
    FileDescriptor folder;
    try {
        folder = OpenDestination(plan.destination);
    } catch (const JobError& unreadable) {
        // Nothing can be reached, so each planned removal is returned as failed with the same
        // problem, while said is told only once.
        for (const FolderVerdict& verdict : plan.folders) {
            if (verdict.fate == FolderFate::Expired || verdict.fate == FolderFate::Leftover)
                outcomes.push_back({plan.destination + "/" + verdict.name, false, unreadable.what()});
        }
        if (!outcomes.empty())
            said("could not remove anything: " + std::string(unreadable.what()));
        return outcomes;
    }
    for (const FolderVerdict& verdict : plan.folders) {
        if (verdict.fate != FolderFate::Expired && verdict.fate != FolderFate::Leftover)
            continue;
        RemovalOutcome& outcome = outcomes.emplace_back();
        outcome.folder = plan.destination + "/" + verdict.name;
        try {
            if (verdict.fate == FolderFate::Expired) {
                RemoveRun(folder.Get(), plan.destination, verdict.name, plan.instance);
            } else {
                // A leftover already carries the aside name, so it needs no rename and no check
                // for being whole.
                RemoveTree(folder.Get(), verdict.name, outcome.folder, 0);
                SyncOrThrow(folder.Get(), plan.destination);
            }
            outcome.removed = true;
            said((verdict.fate == FolderFate::Expired ? "removed " : "finished removing ") + outcome.folder + " (" +
                 verdict.reason + ")");
        } catch (...) {
            outcome.problem = CurrentFailureText();
            said("could not remove " + outcome.folder + ": " + outcome.problem);
        }
    }
    return outcomes;
}

std::string ExpireAfterRun(const BackupRunOptions& options, BackupResult& result, RunRecorder& history, BackupLog& log)
{
    // A backup that is not complete removes nothing, so older runs are not given up for a failed
    // one.
    if (!options.keep || result.outcome != BackupOutcome::Complete)
        return "";
    const RunRecord& record = history.Record();
    const RetentionRule& rule = *options.keep;
    if (record.procedure != "directory") {
        log.Line("expire: " + DescribeRule(rule) + " applies to run folders only; a " + record.procedure +
                 " destination is never expired by the console");
        return "";
    }
    std::string problem;
    try {
        // result.folder is passed as the run just made, which the plan keeps under either rule.
        const ExpiryPlan plan =
            PlanExpiry(record.destination, record.instance, rule, std::time(nullptr), result.folder);
        size_t kept = 0;
        for (const FolderVerdict& verdict : plan.folders)
            kept += verdict.fate == FolderFate::Kept ? 1 : 0;
        log.Line("expire: " + DescribeRule(rule) + " keeps " + Plural(kept, "run", "runs") + " of " + record.instance +
                 " in " + record.destination);
        // The loop walks the finished list: the removals have all been tried before the first one
        // is entered in the history.
        for (const RemovalOutcome& outcome :
             CarryOutExpiry(plan, [&](const std::string& line) { log.Line("expire: " + line); })) {
            RemovalRecord removal;
            removal.instance = record.instance;
            removal.destination = record.destination;
            removal.folder = outcome.folder;
            removal.rule = DescribeRule(rule);
            removal.removed = outcome.removed;
            removal.problem = outcome.problem;
            history.Removed(std::move(removal));
            // Only the first problem is returned and added to the result; each one is in its own
            // removal record and log line.
            if (!outcome.removed && problem.empty())
                problem = outcome.problem;
        }
    } catch (...) {
        problem = CurrentFailureText();
        log.Line("expire: " + problem);
    }
    if (!problem.empty()) {
        // The backup itself is whole: its status stays, but nobody is left to believe the old runs went.
        result.text += " Expiring older runs failed: " + problem;
        // Ends the history record with the extended text; result.outcome is not changed.
        history.End(result);
    }
    return problem;
}
