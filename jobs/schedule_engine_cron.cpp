// The cron engine, where no user manager runs: SORV's schedules are one
// marked block of the user's crontab, two lines each (a comment naming the
// schedule and its calendar, and the line cron runs). The crontab is read
// with crontab -l, the block replaced, and the whole given back with
// crontab -, which installs it at once or not at all; every line outside
// the block stays as it was.

#include <ctime>
#include <sstream>

#include "jobs/schedule_calendar.h"
#include "jobs/schedule_engine.h"

namespace {

// ReadCrontab knows the block by this prefix alone, so the advice after it in kBeginLine can be
// reworded and blocks already installed are still found.
constexpr std::string_view kBegin = "# BEGIN SORV backup schedules";
// It must go on starting with kBegin, or a block that WriteCrontab wrote would be read back as
// ordinary lines.
constexpr std::string_view kBeginLine =
    "# BEGIN SORV backup schedules (written by sorvcon schedule; change them with sorvcon schedule)";
constexpr std::string_view kEnd = "# END SORV backup schedules";
// A comment line is cut at this text and the next: "# schedule nightly on-calendar Mon..Fri 02:30"
// gives the name nightly and the calendar Mon..Fri 02:30.
constexpr std::string_view kEntry = "# schedule ";
constexpr std::string_view kOnCalendar = " on-calendar ";

struct CronEntry {
    std::string name;
    std::string calendar;
    std::string line; // the five fields and the command
};

struct Crontab {
    // Where there is no block yet, every line lands in before, so the first schedule's block goes
    // to the end of the crontab.
    std::vector<std::string> before; // the lines outside the block, before and after it
    std::vector<std::string> after;
    std::vector<CronEntry> entries;
};

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

[[noreturn]] void Damaged(const std::string& why)
{
    throw ScheduleError("The crontab's block of SORV schedules is damaged: " + why +
                        ". Mend it with crontab -e (or remove the block), then try again.");
}

// Walks the lines once, with where telling which side of the block it is on. A block that is not
// exactly as WriteCrontab lays it out throws, so that no caller writes back a crontab it has
// misread.
Crontab ReadCrontab()
{
    // Stays empty for a user without a crontab, which gives a Crontab without lines or entries
    // that Add can fill.
    std::string text;
    try {
        text = RunEngineTool({"crontab", "-l"});
    } catch (const ScheduleError& refused) {
        // A user without a crontab yet: crontab -l says so and fails.
        if (std::string(refused.what()).find("no crontab for") == std::string::npos)
            throw;
    }
    Crontab crontab;
    enum { Before, Inside, After } where = Before;
    // A schedule whose comment has been read but whose cron line has not; it joins the entries
    // when that line arrives.
    std::optional<CronEntry> pending;
    for (const std::string& line : Lines(text)) {
        if (line.starts_with(kBegin)) {
            if (where != Before)
                Damaged("it begins twice");
            where = Inside;
        } else if (line.starts_with(kEnd)) {
            // An end line while pending is set means that the comment above it lost its cron line.
            if (where != Inside || pending)
                Damaged(where == Inside ? "a schedule's comment has no line after it" : "it ends before it begins");
            where = After;
        } else if (where == Inside) {
            // The line after a comment is kept as it stands, edited by hand or not; judging its
            // command is left to List.
            if (pending) {
                pending->line = line;
                crontab.entries.push_back(std::move(*pending));
                pending.reset();
                continue;
            }
            // The first match is the right one, since a name that ScheduleNameProblem accepts
            // holds no blanks.
            const size_t calendarAt = line.find(kOnCalendar);
            if (!line.starts_with(kEntry) || calendarAt == std::string::npos)
                Damaged("the line '" + line + "' is not one it writes");
            pending = CronEntry{line.substr(kEntry.size(), calendarAt - kEntry.size()),
                                line.substr(calendarAt + kOnCalendar.size()), ""};
        } else {
            (where == Before ? crontab.before : crontab.after).push_back(line);
        }
    }
    // Without an end line, the user's own lines below the block could not be told from the
    // schedules.
    if (where == Inside)
        Damaged("it has no end line");
    return crontab;
}

// Puts the block back between the lines that surrounded it. Each line gets its newline again,
// since Lines dropped them, and the last one gets one even if it had none.
void WriteCrontab(const Crontab& crontab)
{
    std::string text;
    for (const std::string& line : crontab.before)
        text += line + "\n";
    // With the last schedule gone the markers go too, and the crontab holds the user's lines
    // alone.
    if (!crontab.entries.empty()) {
        text += std::string(kBeginLine) + "\n";
        for (const CronEntry& entry : crontab.entries)
            text +=
                std::string(kEntry) + entry.name + std::string(kOnCalendar) + entry.calendar + "\n" + entry.line + "\n";
        text += std::string(kEnd) + "\n";
    }
    for (const std::string& line : crontab.after)
        text += line + "\n";
    RunEngineTool({"crontab", "-"}, text);
}

// The command after a line's five time fields.
std::string CommandOf(const std::string& line)
{
    size_t at = 0;
    // Each turn skips the blanks before a field and then the field itself, so "30 2 * * 1-5 /bin/x
    // -a" leaves at behind "1-5" and the command is "/bin/x -a". A line that ends within its
    // fields gives an empty command.
    for (int field = 0; field < 5; ++field) {
        at = line.find_first_not_of(" \t", at);
        at = at == std::string::npos ? line.size() : line.find_first_of(" \t", at);
        if (at == std::string::npos)
            return "";
    }
    const size_t command = line.find_first_not_of(" \t", at);
    return command == std::string::npos ? "" : line.substr(command);
}

// Keeps no copy of the crontab: each change reads it, alters the entries and writes it whole. The
// one thing it remembers is the commands that List found, for LaunchOf.
class CronEngine : public ScheduleEngine {
public:
    const char* Name() const override { return "cron"; }
    std::string Where() const override { return "the user's crontab"; }

    std::vector<std::string> CheckCalendar(const std::string& calendar, int count, std::ostream&) override
    {
        const std::optional<CommonCalendar> common = ReadCommonCalendar(calendar);
        if (!common)
            throw ScheduleError("A crontab line cannot express the calendar '" + calendar +
                                "'. With cron, a schedule takes one of the forms both engines read: " + kCommonForms +
                                ". Any other calendar needs the systemd user manager.");
        return CommonNextRuns(*common, std::time(nullptr), count);
    }

    void Add(const Schedule& schedule, std::ostream& told) override
    {
        const std::optional<CommonCalendar> common = ReadCommonCalendar(schedule.calendar);
        if (!common)
            throw ScheduleError("A crontab line cannot express the calendar '" + schedule.calendar + "'.");
        Crontab crontab = ReadCrontab();
        // Names are the key by which Remove and m_commands find an entry, so a second one of the
        // same name is refused before anything is written.
        for (const CronEntry& entry : crontab.entries) {
            if (entry.name == schedule.name)
                throw ScheduleError("A schedule named " + schedule.name +
                                    " exists already in the user's crontab. Remove it first with schedule remove " +
                                    schedule.name + ", or give another --name.");
        }
        // The calendar is stored as given in the comment and as five fields in the line. List and
        // NextRuns work from the first, cron from the second.
        crontab.entries.push_back(
            {schedule.name, schedule.calendar, CronFields(*common) + " " + CronCommand(schedule)});
        // Only the write is wrapped: the message may promise an unchanged crontab because crontab
        // - installs the whole text or none of it.
        try {
            WriteCrontab(crontab);
        } catch (const ScheduleError& refused) {
            throw ScheduleError("The schedule " + schedule.name + " was not made: " + Sentence(refused.what()) +
                                " The crontab is as it was.");
        }
        told << "Added the schedule to the user's crontab, in its block of SORV schedules.\n";
    }

    std::vector<Schedule> List() override
    {
        std::vector<Schedule> schedules;
        m_commands.clear();
        for (const CronEntry& entry : ReadCrontab().entries) {
            const std::string command = CommandOf(entry.line);
            m_commands[entry.name] = command;
            std::optional<Schedule> schedule = ReadCronCommand(entry.name, entry.calendar, command);
            // A command that ReadCronCommand cannot take apart still gives a schedule with its
            // name and calendar but no command, so that it can be seen and removed.
            schedules.push_back(schedule ? std::move(*schedule) : Schedule{entry.name, entry.calendar, {}, {}});
        }
        return schedules;
    }

    std::map<std::string, std::string> NextRuns(const std::vector<Schedule>& schedules) override
    {
        std::map<std::string, std::string> next;
        for (const Schedule& schedule : schedules) {
            const std::optional<CommonCalendar> common = ReadCommonCalendar(schedule.calendar);
            const std::vector<std::string> runs =
                common ? CommonNextRuns(*common, std::time(nullptr), 1) : std::vector<std::string>();
            // A calendar that is not one of the common forms, or has no coming run, shows as "-".
            next[schedule.name] = runs.empty() ? "-" : runs.front();
        }
        return next;
    }

    void Remove(const Schedule& schedule, std::ostream& told) override
    {
        Crontab crontab = ReadCrontab();
        // Matches by name alone, so an entry whose command was edited by hand goes as well.
        std::erase_if(crontab.entries, [&](const CronEntry& entry) { return entry.name == schedule.name; });
        WriteCrontab(crontab);
        told << "Removed the schedule's lines from the user's crontab.\n";
    }

    ScheduleLaunch LaunchOf(const Schedule& schedule) override
    {
        // As cron runs it: the line's command, its '%' rule applied, read by /bin/sh.
        const auto found = m_commands.find(schedule.name);
        // The command that List read comes first, since it holds any edit made by hand; a schedule
        // that List has not seen gets the command Add would write. The environment returned is
        // empty because the assignments stand in the command text, where the shell sets them.
        const std::string command = found == m_commands.end() ? CronCommand(schedule) : found->second;
        return {{"/bin/sh", "-c", CronShellText(command)}, {}};
    }

private:
    std::map<std::string, std::string> m_commands; // the command of each line, as List read it
};

} // namespace

std::unique_ptr<ScheduleEngine> MakeCronEngine() { return std::make_unique<CronEngine>(); }
