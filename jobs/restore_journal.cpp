/*
 * Keeps the state of a restore in a text file sealed by a digest, and finishes or undoes a killed
 * restore from it. WriteRestoreJournal renders the whole journal and renames it into place;
 * ReadRestoreJournal parses it strictly and refuses what does not fit. RecoverLeftRestore checks
 * the names against the dictionary before it moves a file, takes each target forward or back by
 * the rule in Finishes, and removes the journal last. LeftRestore words the same decisions without
 * acting on them. Render and Parse fix the same line names and field counts, so they must change
 * together.
 */
#include "jobs/restore_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "jobs/file_stream.h"
#include "jobs/joberror.h"
#include "jobs/sha256.h"
#include "lumsql/luminstance.h"

namespace {

// Parse wants this line byte for byte, so a journal left on disk under another first line is
// refused.
constexpr const char* kFirstLine = "SORV restore journal 1";
// A journal lists one line per datafile; this bounds what a planted one makes a command read.
constexpr off_t kLargestJournal = 256 << 20;

// These words are part of the file format: Parse finds a phase by comparing with them, so changing
// one makes a journal that holds the old word unreadable.
const char* PhaseName(RestoreJournal::Phase phase)
{
    switch (phase) {
    case RestoreJournal::Phase::Staging:
        return "staging";
    case RestoreJournal::Phase::Swapping:
        return "swapping";
    case RestoreJournal::Phase::Finishing:
        return "finishing";
    case RestoreJournal::Phase::RollingBack:
        return "rolling-back";
    }
    return "staging";
}

// A path may hold any byte but NUL: tabs, line breaks and backslashes are written \t, \n and \\.
std::string Escape(const std::string& field)
{
    // The backslash has to be escaped as well: a name holding the two characters \t would
    // otherwise come back as a tab.
    std::string text;
    for (const char ch : field)
        text += ch == '\t' ? "\\t" : ch == '\n' ? "\\n" : ch == '\\' ? "\\\\" : std::string(1, ch);
    return text;
}

// Splits at real tabs and undoes Escape in the same pass, so a tab that comes out of an escape is
// never taken for a separator: x, a real tab, then a\tb gives two fields, the second being a, tab,
// b. A backslash at the very end is kept as it is.
std::vector<std::string> Fields(const std::string& line)
{
    // Starting with one empty field means that fields[0] exists even for an empty line, and that
    // an empty value still counts as a field.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\t') {
            fields.emplace_back();
        } else if (line[i] == '\\' && i + 1 < line.size()) {
            const char next = line[++i];
            fields.back() += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else {
            fields.back() += line[i];
        }
    }
    return fields;
}

std::string Render(const RestoreJournal& journal)
{
    std::string text = std::string(kFirstLine) + "\n";
    text += "process\t" + std::to_string(journal.process) + "\n";
    text += "from\t" + Escape(journal.from) + "\n";
    text += std::string("phase\t") + PhaseName(journal.phase) + "\n";
    // A heading for a person who opens the file; Parse skips lines that begin with #.
    text += "# tablespace\tdatafile\ttemporary\tkept\texisted\tsize\tsha256\tstored\n";
    for (const RestoreTarget& target : journal.targets)
        text += "target\t" + Escape(target.tablespace) + "\t" + Escape(target.datafile) + "\t" +
                Escape(target.temporary) + "\t" + Escape(target.kept) + "\t" + (target.existed ? "1" : "0") + "\t" +
                std::to_string(target.entry.size) + "\t" + target.entry.sha256 + "\t" + Escape(target.entry.stored) +
                "\n";
    for (const std::string& tablespace : journal.swapped)
        text += "swapped\t" + Escape(tablespace) + "\n";
    // The right side is worked out before anything is appended, so the digest covers every byte
    // above it, the first line and the heading included, but not itself.
    text += "digest\t" + Sha256OfBytes(text) + "\n";
    return text;
}

// Rebuilds a journal from its text or throws at the first thing that does not fit. The frame and
// the digest are checked first, and the loop over the lines relies on both.
RestoreJournal Parse(const std::string& text, const std::string& path)
{
    const auto refuse = [&](const std::string& why) {
        throw JobError("The restore journal '" + path + "' cannot be read: " + why +
                       ". It was not written by a restore, or it was changed. Look at the datafiles it names and "
                       "their .sorv-restore and .sorv-before files, put each datafile right by hand, remove the "
                       "journal, and run the command again. Nothing was changed.");
    };
    // Searched from the end, because a tablespace named digest puts the same bytes into a target
    // line.
    const size_t digestAt = text.rfind("digest\t");
    // An empty text already fails the first test, so back() is not reached on it.
    if (!text.starts_with(std::string(kFirstLine) + "\n") || digestAt == std::string::npos || text.back() != '\n')
        refuse("it does not start with \"" + std::string(kFirstLine) + "\" and end with its digest");
    // The word and its tab take 7 characters and the closing line break 1: with digestAt 100 and a
    // text of 172 characters, 172 - 100 - 8 leaves 64 to compare. The line break was checked
    // above, so the subtraction cannot wrap.
    if (text.substr(digestAt + 7, text.size() - digestAt - 8) !=
        Sha256OfBytes(std::string_view(text).substr(0, digestAt)))
        refuse("its digest does not agree with its lines");
    RestoreJournal journal;
    // journal.phase starts as Staging, so a missing phase line would pass for a real one without
    // this flag.
    bool hasPhase = false;
    for (size_t start = text.find('\n') + 1; start < digestAt;) {
        // The text ends with a line break, so one is found for every line and end is never npos.
        const size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || line[0] == '#')
            continue;
        // Each branch tests the number of fields together with the name, before it uses an index
        // above 0. A line with a tab too many or too few falls through to the last refusal.
        const std::vector<std::string> fields = Fields(line);
        if (fields[0] == "process" && fields.size() == 2) {
            journal.process = std::atoll(fields[1].c_str());
        } else if (fields[0] == "from" && fields.size() == 2) {
            journal.from = fields[1];
        } else if (fields[0] == "phase" && fields.size() == 2) {
            hasPhase = true;
            bool known = false;
            for (const RestoreJournal::Phase phase :
                 {RestoreJournal::Phase::Staging, RestoreJournal::Phase::Swapping, RestoreJournal::Phase::Finishing,
                  RestoreJournal::Phase::RollingBack}) {
                if (fields[1] == PhaseName(phase)) {
                    journal.phase = phase;
                    known = true;
                }
            }
            if (!known)
                refuse("its phase '" + fields[1] + "' is none a restore writes");
        } else if (fields[0] == "target" && fields.size() == 9) {
            RestoreTarget& target = journal.targets.emplace_back();
            target.tablespace = fields[1];
            target.datafile = fields[2];
            target.temporary = fields[3];
            target.kept = fields[4];
            target.existed = fields[5] == "1";
            const auto [at, error] =
                std::from_chars(fields[6].data(), fields[6].data() + fields[6].size(), target.entry.size);
            // Both tests are needed: an empty field or a number too large sets error, while 12x
            // converts to 12 and is caught only because at stops before the end.
            if (error != std::errc() || at != fields[6].data() + fields[6].size())
                refuse("a size is not a number");
            target.entry.sha256 = fields[7];
            target.entry.stored = fields[8];
            target.entry.tablespace = target.tablespace;
        } else if (fields[0] == "swapped" && fields.size() == 2) {
            journal.swapped.insert(fields[1]);
        } else {
            refuse("a line is none of process, from, phase, target, swapped or digest");
        }
    }
    if (!hasPhase)
        refuse("it has no phase");
    return journal;
}

// The journal names only files a restore of this instance makes: each a
// datafile of its tablespace as the dictionary lists it, with the names a
// restore gives its copies. Anything else is not acted on.
void CheckAgainstDictionary(const RestoreJournal& journal, LumInstance& instance, const std::string& path)
{
    // Grouped by tablespace, so that a real datafile named under the wrong tablespace is refused
    // too.
    std::map<std::string, std::set<std::string>> datafiles;
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces())
        datafiles[tablespace.name].insert(tablespace.datafiles.begin(), tablespace.datafiles.end());
    // Every target is checked before the caller acts on the first one, which is what lets the
    // message say that nothing was changed. The names of the copies are worked out again from the
    // datafile and compared, not taken on the journal's word.
    for (const RestoreTarget& target : journal.targets) {
        const auto found = datafiles.find(target.tablespace);
        std::string why;
        if (found == datafiles.end() || !found->second.count(target.datafile))
            why = "'" + target.datafile + "', which is no datafile of the tablespace " + target.tablespace +
                  " in the dictionary";
        else if (target.temporary != TemporaryNameOf(target.datafile) || target.kept != KeptNameOf(target.datafile))
            why = "'" + target.temporary + "' and '" + target.kept + "' for '" + target.datafile +
                  "', which are not the names a restore gives its copies";
        if (!why.empty())
            throw JobError("The restore journal '" + path + "' names " + why +
                           "; it was not written by a restore of this instance, or it was changed. Look at the "
                           "files it names, put each datafile right by hand, remove the journal, and run the command "
                           "again. Nothing was changed.");
    }
}

// The one rule for going forward or back, shared by the recovery and its description. While
// swapping, only a tablespace listed in swapped is kept: with A listed and B half done, A keeps
// the backup's files and B gets its old ones. In Staging and RollingBack the answer is false even
// for a listed tablespace.
bool Finishes(const RestoreJournal& journal, const std::string& tablespace)
{
    return journal.phase == RestoreJournal::Phase::Finishing ||
           (journal.phase == RestoreJournal::Phase::Swapping && journal.swapped.count(tablespace));
}

// Compares only with the name before, so each tablespace comes out once as long as its targets
// stand together: A, A, B gives A, B.
std::vector<std::string> TablespacesOf(const RestoreJournal& journal)
{
    std::vector<std::string> tablespaces;
    for (const RestoreTarget& target : journal.targets) {
        if (tablespaces.empty() || tablespaces.back() != target.tablespace)
            tablespaces.push_back(target.tablespace);
    }
    return tablespaces;
}

// Asks Finishes first, so that the words agree with what RecoverLeftRestore does to the files.
// What is left at the end is a rollback, or a swap that was not complete.
std::string Outcome(const RestoreJournal& journal, const std::string& tablespace)
{
    if (Finishes(journal, tablespace))
        return "the tablespace " + tablespace + " keeps the backup's files, which were all in";
    if (journal.phase == RestoreJournal::Phase::Staging)
        return "the tablespace " + tablespace + " keeps its datafiles, none of which was replaced yet";
    return "the tablespace " + tablespace + " has its datafiles put back as they were before the restore";
}

// A clause without a closing mark, because one caller puts "recovered: " before it and the other a
// colon after it.
std::string Cut(const RestoreJournal& journal)
{
    return "a restore from " + journal.from + " by process " + std::to_string(journal.process) +
           " was cut short while " +
           (journal.phase == RestoreJournal::Phase::Staging     ? "it wrote its copies"
            : journal.phase == RestoreJournal::Phase::Swapping  ? "it swapped the datafiles"
            : journal.phase == RestoreJournal::Phase::Finishing ? "it removed the replaced files"
                                                                : "it put the datafiles back");
}

} // namespace

std::string RestoreJournalPath(const std::string& instanceFolder) { return instanceFolder + "/restore.journal"; }

void WriteRestoreJournal(const std::string& instanceFolder, const RestoreJournal& journal)
{
    const std::string path = RestoreJournalPath(instanceFolder);
    const std::string part = path + ".part";
    const std::string text = Render(journal);
    // A .part left by a killed write is no journal: the renamed one is.
    unlink(part.c_str());
    // O_EXCL fails if the name is taken again after the unlink, so the text goes only into a file
    // made here.
    FileDescriptor file(open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640));
    if (!file)
        throw JobError::FromErrno("The restore journal '" + part + "' could not be created");
    try {
        WriteAll(file.Get(), text.data(), text.size(), "The restore journal '" + part + "' could not be written");
        // The bytes must be on the disk before the rename; otherwise a power loss could leave the
        // journal's name on an incomplete file. Close is checked too, since a write error may show
        // only there.
        if (fsync(file.Get()) != 0 || !file.Close())
            throw JobError::FromErrno("The restore journal '" + part + "' could not be written to the disk");
        if (rename(part.c_str(), path.c_str()) != 0)
            throw JobError::FromErrno("The restore journal '" + part + "' could not be renamed to '" + path + "'");
    } catch (...) {
        // The exception already holds its error text, so unlink may change errno. The journal that
        // was there before stays in force.
        unlink(part.c_str());
        throw;
    }
    // A rename is a change to the folder, and lasts through a power loss only once the folder is
    // synced.
    SyncFolder(instanceFolder);
}

void RemoveRestoreJournal(const std::string& instanceFolder)
{
    const std::string path = RestoreJournalPath(instanceFolder);
    // A journal that is already gone counts as removed, so the call can be repeated.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        throw JobError::FromErrno("The restore journal '" + path + "' could not be removed");
    // Without this a removed journal could be back after a power loss and be acted on again.
    SyncFolder(instanceFolder);
}

std::optional<RestoreJournal> ReadRestoreJournal(const std::string& instanceFolder)
{
    const std::string path = RestoreJournalPath(instanceFolder);
    // With O_NONBLOCK a named pipe at this path does not hold up the open until a writer comes;
    // the test for a regular file then refuses it. A symbolic link makes the open fail.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file && errno == ENOENT)
        return std::nullopt;
    struct stat status {};
    if (!file || fstat(file.Get(), &status) != 0)
        throw JobError::FromErrno("The restore journal '" + path + "' cannot be read");
    // The size is tested before anything is read into memory; 256 << 20 is 268435456 bytes, and a
    // file of exactly that size still passes.
    if (!S_ISREG(status.st_mode) || status.st_size > kLargestJournal)
        throw JobError("The restore journal '" + path +
                       "' is no file a restore writes. Look at it, remove it, and "
                       "run the command again. Nothing was changed.");
    const std::string text =
        ReadAll(file.Get(), static_cast<size_t>(status.st_size), "The restore journal '" + path + "'");
    return Parse(text, path);
}

// Takes every target from the start each time and removes the journal only after all of them. If a
// step throws or the process is killed, the journal is still there and the next call begins again,
// so FinishSwap and SwapBack must bear being repeated on a target that is already done.
void RecoverLeftRestore(LumInstance& instance, BackupLog& log)
{
    // A journal whose write was cut short: the one before it (if any) holds.
    unlink((RestoreJournalPath(instance.Folder()) + ".part").c_str());
    const std::optional<RestoreJournal> journal = ReadRestoreJournal(instance.Folder());
    if (!journal)
        return;
    CheckAgainstDictionary(*journal, instance, RestoreJournalPath(instance.Folder()));
    log.Line("recovered: " + Cut(*journal));
    for (const RestoreTarget& target : journal->targets) {
        if (Finishes(*journal, target.tablespace))
            FinishSwap(target);
        else
            SwapBack(target);
    }
    for (const std::string& tablespace : TablespacesOf(*journal))
        log.Line("recovered: " + Outcome(*journal, tablespace));
    RemoveRestoreJournal(instance.Folder());
}

std::string LeftRestore(const std::string& instanceFolder)
{
    const std::optional<RestoreJournal> journal = ReadRestoreJournal(instanceFolder);
    if (!journal)
        return {};
    std::string left = Cut(*journal) + ":";
    // The text ends with a colon only before the first outcome, so the first follows a space and
    // the later ones a semicolon.
    for (const std::string& tablespace : TablespacesOf(*journal))
        left += (left.ends_with(":") ? " " : "; ") + Outcome(*journal, tablespace);
    return left;
}
