// The console's listing of the history of backup runs: jobs lists the
// runs, jobs show ID one run with its log. It reads the history's SQLite
// file only, so it lives in the console's body with the other listings.

#include <algorithm>
#include <fstream>
#include <optional>
#include <ostream>
#include <sstream>

#include "console/console.h"
#include "console/json_writer.h"
#include "console/shown_text.h"
#include "jobs/run_history.h"

namespace {

// How many runs jobs asks the history for when --limit is not given.
constexpr std::size_t kDefaultLimit = 20;
// "yes", "no", "not tried" or "-": whether a run was shown to restore.
std::string Restored(const RunRecord& record)
{
    switch (record.testRestore) {
    case TestRestore::Restored:
        return "yes";
    case TestRestore::Failed:
        return "no";
    case TestRestore::NotTried:
        return "not tried";
    // A run that was not asked to test its restore gets the dash after the switch, which keeps it
    // apart from one that was asked but not tried.
    case TestRestore::NotAsked:
        break;
    }
    return "-";
}

// The result line as the table shows it; jobs show gives it whole.
constexpr std::size_t kShownResult = 60;

// Converts a count to the signed type the JSON fields here are given. A missing count stays
// missing instead of becoming 0.
std::optional<long long> Known(const std::optional<std::uint64_t>& value)
{
    return value ? std::optional(static_cast<long long>(*value)) : std::nullopt;
}

// OneLine keeps a stored text from breaking the row or field it is printed in.
std::string Dash(const std::string& text) { return text.empty() ? "-" : OneLine(text); }

// The test is on presence, not on value: a count of 0 prints as 0, and a missing one as a dash.
std::string Dash(const std::optional<std::uint64_t>& value) { return value ? std::to_string(*value) : "-"; }

// "2026-12-24 02:30:12" of "2026-12-24T02:30:12.345Z".
std::string ShownTime(const std::string& time)
{
    // A text too short to reach the seconds is shown as it is, or as a dash when empty. This also
    // guards the write to position 10 below.
    if (time.size() < 19)
        return Dash(time);
    // The first 19 characters end with the seconds, so the fraction and the Z fall away; position
    // 10 is the T between date and time.
    std::string shown = time.substr(0, 19);
    shown[10] = ' ';
    return shown;
}

// Picks the unit by size and cuts off rather than rounds. 12345 ms gives 12 and 345 / 100 = 3, so
// "12.3s"; 125000 gives "2m05s"; 3725000 is 62 whole minutes, so "1h02m". Just under a minute,
// 59999 still reads "59.9s".
std::string ShownDuration(const std::optional<long long>& milliseconds)
{
    if (!milliseconds || *milliseconds < 0)
        return "-";
    const long long ms = *milliseconds;
    char text[32];
    if (ms < 1000)
        std::snprintf(text, sizeof text, "%lldms", ms);
    else if (ms < 60 * 1000)
        std::snprintf(text, sizeof text, "%lld.%llds", ms / 1000, ms % 1000 / 100);
    else if (ms < 3600 * 1000)
        std::snprintf(text, sizeof text, "%lldm%02llds", ms / 60000, ms / 1000 % 60);
    else
        std::snprintf(text, sizeof text, "%lldh%02lldm", ms / 3600000, ms / 60000 % 60);
    return text;
}

// What the result column says: the runner's own line, or for a run with
// no end, what became of its process.
std::string Outcome(const RunEntry& entry)
{
    const RunRecord& record = entry.record;
    const std::string process = "process " + std::to_string(record.process);
    // Running and Killed are described from the process number in the record. The other statuses
    // show the stored result, which may be empty.
    switch (entry.status) {
    case RunStatus::Running:
        return "(" + process + " is still running it)";
    case RunStatus::Killed:
        return "(no end recorded: " + process + " ended first)";
    default:
        return record.result;
    }
}

// At most width characters, whole UTF-8 sequences only, "..." where cut.
std::string Shortened(const std::string& text, std::size_t width)
{
    // Width is measured in bytes, so a text with multi-byte characters is cut after fewer visible
    // characters than width.
    if (text.size() <= width)
        return text;
    // Leaves room for the three dots, so width must be at least 3 or the unsigned subtraction
    // wraps. The loop steps back over UTF-8 continuation bytes: at width 60 the cut starts at 57,
    // and if a character fills bytes 56 to 58 it moves to 56, dropping that character whole and
    // giving 59 bytes with the dots.
    std::size_t cut = width - 3;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xc0) == 0x80)
        --cut;
    return text.substr(0, cut) + "...";
}

// Builds the whole table in memory first, because a column's width is known only after its longest
// cell has been seen. The headings are the first row, so they count towards the widths and are
// padded like the data.
void ListTable(std::ostream& out, const std::vector<RunEntry>& entries)
{
    std::vector<std::vector<std::string>> rows = {{"ID", "KIND", "STARTED (UTC)", "DURATION", "TRIGGER", "INSTANCE",
                                                   "MODE", "FILES", "BYTES", "RESTORED", "STATUS", "RESULT"}};
    for (const RunEntry& entry : entries) {
        const RunRecord& record = entry.record;
        // The cells must keep the order of the headings above. rightAligned below picks ID, FILES
        // and BYTES by their positions 0, 7 and 8, so a column inserted before them has to change
        // those numbers too.
        rows.push_back({std::to_string(record.id), KindName(record.kind), ShownTime(record.started),
                        ShownDuration(entry.durationMs), TriggerName(record.trigger), Dash(record.instance),
                        Dash(record.mode), Dash(record.files), Dash(record.bytes), Restored(record),
                        StatusName(entry.status), Shortened(OneLine(Outcome(entry)), kShownResult)});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto& row : rows) {
        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max(widths[column], row[column].size());
    }
    // Counts are aligned to the right, texts to the left; the last column is not padded.
    const auto rightAligned = [](std::size_t column) { return column == 0 || column == 7 || column == 8; };
    for (const auto& row : rows) {
        std::string line;
        for (std::size_t column = 0; column < row.size(); ++column) {
            // The subtraction cannot wrap, since widths holds the maximum over these same rows.
            const std::string padding(widths[column] - row[column].size(), ' ');
            if (column > 0)
                line += "  ";
            if (rightAligned(column))
                line += padding + row[column];
            else
                line += column + 1 == row.size() ? row[column] : row[column] + padding;
        }
        out << line << '\n';
    }
}

// Writes one run as an object into the array that Jobs has open. The values go out as recorded,
// without the dashes, shortening or OneLine of the table.
void RunAsJson(JsonWriter& json, const RunEntry& entry)
{
    const RunRecord& record = entry.record;
    // This chain ends with the tablespaces array still open; the loop fills it, and EndArray below
    // must come before the next field.
    json.BeginObject()
        .Field("id", record.id)
        .Field("kind", KindName(record.kind))
        .Field("status", StatusName(entry.status))
        .OptionalField("exit_status", record.exitStatus ? std::optional<long long>(*record.exitStatus) : std::nullopt)
        .Field("started", record.started)
        .OptionalField("ended", record.ended)
        .OptionalField("duration_ms", entry.durationMs)
        .Field("trigger", TriggerName(record.trigger))
        .Field("script", record.script)
        .OptionalField("script_sha256", record.scriptSha256)
        .OptionalField("instance", record.instance)
        .Field("instance_folder", record.instanceFolder)
        .OptionalField("mode", record.mode)
        .OptionalField("procedure", record.procedure)
        .OptionalField("destination", record.destination)
        .Key("tablespaces")
        .BeginArray();
    for (const std::string& tablespace : record.tablespaces)
        json.String(tablespace);
    json.EndArray()
        .OptionalField("files", Known(record.files))
        .OptionalField("bytes", Known(record.bytes))
        .OptionalField("result", record.result)
        .OptionalField("run_folder", record.runFolder)
        .OptionalField("log", record.log)
        .Field("process", record.process)
        .OptionalField("test_restore", std::string(TestRestoreName(record.testRestore)))
        .OptionalField("test_restore_reason", record.testRestoreReason)
        .EndObject();
}

// Joins the names with single spaces, USERS and TOOLS giving "USERS TOOLS". An empty list joins to
// an empty text, which Dash turns into "-".
std::string Names(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return Dash(joined);
}

// A restore's record: the backup it came from and where it went.
void ShowRestore(std::ostream& out, const RunEntry& entry, const std::string& status)
{
    const RunRecord& record = entry.record;
    const std::pair<const char*, std::string> fields[] = {
        {"status", status},
        {"started", record.started},
        {"ended", Dash(record.ended)},
        {"duration", ShownDuration(entry.durationMs)},
        {"trigger", TriggerName(record.trigger)},
        {"from", record.procedure + " " + Dash(record.runFolder)},
        {"mode", Dash(record.mode)},
        {"instance", Dash(record.instance) + " in " + OneLine(record.instanceFolder)},
        {"into", record.destination.empty() ? "the instance's datafiles" : "the folder " + record.destination},
        {"tablespaces", Names(record.tablespaces)},
        {"files", Dash(record.files)},
        {"bytes", Dash(record.bytes)},
        {"result", Outcome(entry)},
        {"log", Dash(record.log)},
        {"process", std::to_string(record.process)},
    };
    out << "Restore " << record.id << '\n';
    // The padding brings the values into one column and requires labels of at most 13 characters,
    // as the subtraction is unsigned. "status" has 6 and gets 7 spaces more.
    for (const auto& [name, value] : fields)
        out << "  " << name << ": " << std::string(13 - std::string_view(name).size(), ' ') << OneLine(value) << '\n';
}

void ShowRecord(std::ostream& out, const RunEntry& entry)
{
    const RunRecord& record = entry.record;
    std::string status = StatusName(entry.status);
    if (record.exitStatus)
        status += " (exit status " + std::to_string(*record.exitStatus) + ")";
    // A restore has its own set of fields. The status is handed over finished, with the exit
    // status already in it, and the test restore part below is passed by.
    if (record.kind == RunKind::Restore)
        return ShowRestore(out, entry, status);
    std::string restored = Restored(record);
    if (!record.testRestoreReason.empty())
        restored += ": " + record.testRestoreReason;
    // The longest label, "script sha256", has exactly 13 characters and gets no padding. A longer
    // one would wrap the unsigned subtraction in the loop below, so the 13 has to grow with it.
    const std::pair<const char*, std::string> fields[] = {
        {"status", status},
        {"started", record.started},
        {"ended", Dash(record.ended)},
        {"duration", ShownDuration(entry.durationMs)},
        {"trigger", TriggerName(record.trigger)},
        {"script", record.script},
        {"script sha256", Dash(record.scriptSha256)},
        {"instance", Dash(record.instance) + " in " + OneLine(record.instanceFolder)},
        {"mode", Dash(record.mode)},
        {"tablespaces", Names(record.tablespaces)},
        {"destination", record.procedure.empty() ? "-" : record.procedure + " " + record.destination},
        {"files", Dash(record.files)},
        {"bytes", Dash(record.bytes)},
        {"result", Outcome(entry)},
        {"run folder", Dash(record.runFolder)},
        {"restored", restored},
        {"log", Dash(record.log)},
        {"process", std::to_string(record.process)},
    };
    out << "Run " << record.id << '\n';
    for (const auto& [name, value] : fields)
        out << "  " << name << ": " << std::string(13 - std::string_view(name).size(), ' ') << OneLine(value) << '\n';
}

// A run's number as typed: digits only.
std::optional<long long> RunNumber(const std::string& text)
{
    // Eighteen digits fit in a long long, so stoll cannot throw for range, and the digit test
    // rules out signs and blanks. 0 is accepted here; a caller that cannot use it must refuse it
    // itself.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoll(text);
}

// Prints the run and its log; the problem, empty when there is none.
std::string ShowRun(std::ostream& out, RunHistory* history, const std::string& path, const std::string& idText)
{
    const std::optional<long long> id = RunNumber(idText);
    if (!id)
        return "jobs show takes a run's number, such as 12, not '" + OneLine(idText) + "'.";
    // A null history is treated as one without the run. An entry found therefore also proves that
    // history is not null, which the RemovalsAfter loop below relies on.
    const std::optional<RunEntry> entry = history ? history->Find(*id) : std::nullopt;
    if (!entry)
        return "There is no run " + std::to_string(*id) + " in the history " + OneLine(path) +
               ". Type jobs to list the runs.";
    // The record is printed before the log is tried, so a log that has gone still leaves the run's
    // details on the screen, followed by the returned problem.
    ShowRecord(out, *entry);
    // The run folders its --keep-last or --keep-days expired after it.
    for (const RemovalRecord& removal : history->RemovalsAfter(entry->record.id)) {
        // Either label is padded to the same 13 characters as the fields of ShowRecord, so these
        // lines continue its column.
        const std::string field = removal.removed ? "expired" : "not expired";
        out << "  " << field << ": " << std::string(13 - field.size(), ' ') << OneLine(removal.folder) << " ("
            << removal.rule << (removal.problem.empty() ? "" : ": " + OneLine(removal.problem)) << ")\n";
    }
    const std::string& logPath = entry->record.log;
    // A run without a log path is no problem, so the command succeeds with the record alone.
    if (logPath.empty())
        return "";
    std::ifstream log(logPath, std::ios::binary);
    if (!log.is_open())
        return "The run's log " + OneLine(logPath) + " cannot be read. It may have been moved or removed.";
    std::ostringstream text;
    // Reads the whole log into memory. For an empty log this insertion sets the fail bit of text,
    // which does no harm here, as str() still gives the empty text.
    text << log.rdbuf();
    out << "Log " << OneLine(logPath) << ":\n" << ShownLines(text.str());
    return "";
}

} // namespace

int Console::Jobs(CommandArguments& args)
{
    const std::optional<std::string> limitText = args.Value("limit");
    const bool json = args.Flag("json");
    const std::optional<std::string> verb = args.Word();
    // A second word is taken only after a first one.
    const std::optional<std::string> idText = verb ? args.Word() : std::nullopt;
    if (const int bad = CheckArguments(args))
        return bad;
    if (verb && *verb != "show")
        return Fail("The word " + OneLine(*verb) + " was not understood. Usage: " + m_usage);
    // limitText counts as given even when its value is bad, so jobs show refuses the option before
    // its number is looked at.
    if (verb && (limitText || json))
        return Fail("jobs show takes the run's number and no option. Usage: " + std::string(m_usage));
    if (verb && !idText)
        return Fail("Give the run's number: jobs show ID (jobs lists the runs with their numbers).");
    std::size_t limit = kDefaultLimit;
    if (limitText) {
        // RunNumber serves here for its digit and length checks; the 0 it lets through is refused
        // separately.
        const std::optional<long long> count = RunNumber(*limitText);
        if (!count || *count == 0)
            return Fail("--limit takes a count of 1 or more, not '" + *limitText + "'.");
        limit = static_cast<std::size_t>(*count);
    }
    const std::string path = DefaultHistoryPath();
    try {
        // The pointer may be null. ShowRun then reports that there is no such run, and the listing
        // goes on with no entries.
        const std::unique_ptr<RunHistory> history = RunHistory::OpenForReading(path);
        if (verb) {
            const std::string problem = ShowRun(m_out, history.get(), path, *idText);
            return problem.empty() ? 0 : Fail(problem);
        }
        // The entries are fetched before anything is printed, so a HistoryError from this call
        // does not leave half a JSON document behind.
        const std::vector<RunEntry> entries = history ? history->Latest(limit) : std::vector<RunEntry>();
        // JSON is chosen before the test for no entries, so an empty history still gives a
        // document, with an empty runs array, instead of the sentence for people.
        if (json) {
            JsonWriter writer(m_out);
            writer.BeginObject().Field("history", path).Key("runs").BeginArray();
            for (const RunEntry& entry : entries)
                RunAsJson(writer, entry);
            writer.EndArray().EndObject();
            m_out << '\n';
        } else if (entries.empty()) {
            m_out << "No backup run or restore is recorded in " << OneLine(path) << " yet.\n";
        } else {
            ListTable(m_out, entries);
        }
        return 0;
    } catch (const HistoryError& unreadable) {
        return Fail(unreadable.what());
    }
}
