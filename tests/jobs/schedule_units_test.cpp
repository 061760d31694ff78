// The texts each engine is given: units and crontab lines for a table of
// schedules (each calendar form, odd paths) against golden files, the
// units checked by systemd-analyze itself, and the common calendar forms
// read alike by cron's fields and by systemd.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "jobs/schedule_calendar.h"
#include "jobs/schedule_units.h"
#include "support/tempdir.h"

namespace fs = std::filesystem;

namespace {

// Set SORV_UPDATE_GOLDEN=1 to write the golden files again from what is rendered now.
const fs::path kGolden = fs::path(SORV_SOURCE_DIR) / "tests" / "jobs" / "golden" / "schedules";
// Serves the golden test alone, where the path is only text and is never started. The test with
// systemd-analyze uses a program that exists, because verify looks for it on disk.
constexpr const char* kProgram = "/opt/sorv/bin/sorvcon";

// One schedule together with what cron should make of it. The name is also the stem of the golden
// files and of the unit files, so two rows must not share one.
struct Row {
    const char* name;
    const char* calendar;
    const char* script;
    std::vector<std::string> extra; // run-backup's options after --trigger timer
    std::vector<std::string> environment;
    const char* cronFields; // empty: the calendar is systemd's only
};

// The odd row puts into one script path the characters that an engine would read as its own:
// systemd expands '%' and '$', a shell splits at blanks and takes quotes and backslashes, and cron
// turns a bare '%' into a newline. A new row needs golden files of its own: .service, .timer and,
// where cronFields is not empty, .cron.
const Row kRows[] = {
    {.name = "daily",
     .calendar = "02:30",
     .script = "/srv/sorv/scripts/users.bdf",
     .extra = {},
     .environment = {"ZUNDER_HOME=/srv/sorv"},
     .cronFields = "30 2 * * *"},
    {.name = "weekdays-odd-path",
     .calendar = "Mon..Fri 02:30",
     .script = "/home/dba/my backups/100% \"all\" $HOME it's back\\slash é.bdf",
     .extra = {"--keep-last", "7", "--notify", "notify-send {backup of 50% \"failed\"} $USER"},
     .environment = {"ZUNDER_HOME=/home/dba/sorv home 100%"},
     .cronFields = "30 2 * * 1,2,3,4,5"},
    {.name = "month-day",
     .calendar = "*-*-15 03:00",
     .script = "/srv/sorv/scripts/users.bdf",
     .extra = {"--keep-days", "30"},
     .environment = {},
     .cronFields = "0 3 15 * *"},
    {.name = "free-expression",
     .calendar = "Sat *-*-1..7 04:00",
     .script = "/srv/sorv/scripts/users.bdf",
     .extra = {},
     .environment = {},
     .cronFields = ""},
};

// The program is a parameter so that the same rows serve both a fixed path and one made for the
// test.
Schedule ScheduleOf(const Row& row, const std::string& program)
{
    Schedule schedule{
        row.name,
        row.calendar,
        {program, "--instance", "/srv/sorv/instances/DEMO", "run-backup", "--script", row.script, "--trigger", "timer"},
        row.environment};
    // Each extra option is added as a word of its own, blanks and all. For the odd row that makes
    // 8 fixed words and 4 more, 12 in the command, with the whole notify text as the last.
    schedule.command.insert(schedule.command.end(), row.extra.begin(), row.extra.end());
    return schedule;
}

// A failed ASSERT here leaves this helper but not the test that called it, so the other texts of
// the schedule are still compared.
void ExpectGolden(const std::string& file, const std::string& rendered)
{
    const fs::path path = kGolden / file;
    // Any value turns this on, even an empty one. The comparison below then reads back what was
    // just written, so such a run shows no difference; the change has to be looked at in the
    // golden files themselves.
    if (std::getenv("SORV_UPDATE_GOLDEN")) {
        fs::create_directories(kGolden);
        WriteFileBytes(path, rendered);
    }
    ASSERT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(rendered, ReadFileBytes(path)) << path;
}

// The name goes into the shell's command line without quotes, so it must be one plain word. The
// shell's own lookup gives status 0 only when it finds the program on PATH.
bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " > /dev/null").c_str()) == 0;
}

TEST(ScheduleUnitsTest, EachScheduleIsWrittenAsTheGoldenFilesSayAndReadBackWhole)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Schedule schedule = ScheduleOf(row, kProgram);
        const UnitFiles units = RenderUnits(schedule);
        ExpectGolden(std::string(row.name) + ".service", units.service);
        ExpectGolden(std::string(row.name) + ".timer", units.timer);
        // The golden files show that the text has not changed; reading the units back shows that
        // the quoting loses nothing, as every word must return exactly as it went in.
        const std::optional<Schedule> read = ReadUnits(row.name, units.service, units.timer);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->calendar, schedule.calendar);
        EXPECT_EQ(read->command, schedule.command);
        EXPECT_EQ(read->environment, schedule.environment);

        const std::optional<CommonCalendar> common = ReadCommonCalendar(row.calendar);
        // Checked both ways: a row with fields must be read as a common form, and a row without
        // them must not be. "Sat *-*-1..7 04:00" gives no value and leaves the loop before any
        // cron text is made.
        ASSERT_EQ(common.has_value(), *row.cronFields != '\0');
        if (!common)
            continue;
        EXPECT_EQ(CronFields(*common), row.cronFields);
        const std::string line = CronFields(*common) + " " + CronCommand(schedule) + "\n";
        ExpectGolden(std::string(row.name) + ".cron", line);
        // The reader gets the command without the five fields, so the name and the calendar are
        // handed to it and only the command and the environment are worth comparing.
        const std::optional<Schedule> fromCron = ReadCronCommand(row.name, row.calendar, CronCommand(schedule));
        ASSERT_TRUE(fromCron);
        EXPECT_EQ(fromCron->command, schedule.command);
        EXPECT_EQ(fromCron->environment, schedule.environment);
    }
}

TEST(ScheduleUnitsTest, SystemdAcceptsTheUnitsAndStartsTheProgramWhereverItLies)
{
    if (!Installed("systemd-analyze")) {
        std::cout << "systemd-analyze is not installed: the units are not checked by systemd here\n";
        GTEST_SKIP();
    }
    // systemd finds the program by the path it reads from ExecStart, so a
    // path it reads wrongly is one it cannot start. It refuses quotes and
    // backslashes in a program's path whatever the quoting.
    const TempDir folder;
    // Holds blanks, '%', '$' and a letter beyond ASCII, but no quote or backslash, for the reason
    // given above.
    const fs::path odd = folder / "bin 100% $HOME é";
    fs::create_directories(odd);
    // The link gives verify something executable to find under the odd path.
    fs::create_symlink("/bin/true", odd / "sorvcon");
    fs::create_directories(folder / "runtime");
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const UnitFiles units = RenderUnits(ScheduleOf(row, (odd / "sorvcon").string()));
        // Service and timer share a stem because a timer starts the service of its own name by
        // default, and systemd tells the kind of a unit by its suffix.
        const fs::path service = folder / ("sorv-backup-" + std::string(row.name) + ".service");
        const fs::path timer = folder / ("sorv-backup-" + std::string(row.name) + ".timer");
        WriteFileBytes(service, units.service);
        WriteFileBytes(timer, units.timer);
        const std::string said = (folder / "said").string();
        // The shell sees these paths in single quotes, so the temporary folder's own path must
        // hold none. The odd program path stands only inside the units, not in this command line.
        const int status =
            std::system(("XDG_RUNTIME_DIR='" + (folder / "runtime").string() + "' systemd-analyze --user verify '" +
                         service.string() + "' '" + timer.string() + "' > '" + said + "' 2>&1")
                            .c_str());
        EXPECT_EQ(status, 0) << ReadFileBytes(said);
    }
}

TEST(ScheduleUnitsTest, TextsThatNoEngineCanHoldAreRefused)
{
    struct Case {
        std::string text;
        bool fits;
    };
    // Besides control characters, the refused texts are broken UTF-8: a lead byte with nothing
    // after it (e9, c3), '/' spelled in two bytes where one is enough (c0 af), and the surrogate
    // U+D800 (ed a0 80).
    for (const Case& c : {Case{"/home/dba/é ü 100% $x", true}, Case{"a\nb", false}, Case{"tab\there", false},
                          Case{"latin1 \xe9", false}, Case{"cut \xc3", false}, Case{"overlong \xc0\xaf", false},
                          Case{"surrogate \xed\xa0\x80", false}, Case{"del \x7f", false}}) {
        EXPECT_EQ(UnitTextProblem(c.text).empty(), c.fits) << c.text;
    }
    EXPECT_TRUE(CalendarTextProblem("Mon..Fri *-*-* 02:30 Europe/Berlin").empty());
    // A newline would let the rest stand in the timer unit as a line of its own, '%h' is a systemd
    // specifier, and a lone blank is no expression.
    EXPECT_FALSE(CalendarTextProblem("daily\nExecStart=/bin/sh").empty());
    EXPECT_FALSE(CalendarTextProblem("%h").empty());
    EXPECT_FALSE(CalendarTextProblem(" ").empty());

    EXPECT_EQ(ScheduleNameFor("/tmp/users é.bdf"), "users");
    EXPECT_EQ(ScheduleNameFor("/tmp/--.bdf"), "backup");
    EXPECT_EQ(ScheduleNameProblem("nightly_users-2"), "");
    EXPECT_NE(ScheduleNameProblem("-x"), "");
    EXPECT_NE(ScheduleNameProblem("a.b"), "");
}

TEST(ScheduleCalendarTest, CommonFormsReadAsCronFieldsAndRunWhenSystemdSaysTheyDo)
{
    struct Case {
        const char* expression;
        const char* fields; // nullptr: not a common form
    };
    const bool analyzer = Installed("systemd-analyze");
    if (!analyzer)
        std::cout << "systemd-analyze is not installed: the next runs are not compared with systemd's\n";
    // Cron runs a line with both a day of the month and a weekday when either matches, while
    // systemd wants both, so "Mon *-*-15 02:30" must not become cron fields. The others without
    // fields include a range that wraps past Sunday, an hour beyond 23, seconds, a month and a
    // missing time. Weekdays come out sorted with Sunday as 0, so "sat,Sunday" gives "0,6".
    for (const Case& c : {
             Case{"daily", "0 0 * * *"},
             Case{"weekly", "0 0 * * 1"},
             Case{"monthly", "0 0 1 * *"},
             Case{"2:5", "5 2 * * *"},
             Case{"*-*-* 23:59:00", "59 23 * * *"},
             Case{"sat,Sunday 06:00", "0 6 * * 0,6"},
             Case{"Mon..Wed,Fri *-*-* 1:30", "30 1 * * 1,2,3,5"},
             Case{"*-*-31 04:00", "0 4 31 * *"},
             Case{"Fri..Mon 02:30", nullptr},
             Case{"24:00", nullptr},
             Case{"02:30:15", nullptr},
             Case{"Mon *-*-15 02:30", nullptr},
             Case{"*-12-* 02:30", nullptr},
             Case{"hourly", nullptr},
             Case{"Mon..Fri", nullptr},
         }) {
        SCOPED_TRACE(c.expression);
        const std::optional<CommonCalendar> common = ReadCommonCalendar(c.expression);
        ASSERT_EQ(common.has_value(), c.fields != nullptr);
        if (!common)
            continue;
        EXPECT_EQ(CronFields(*common), c.fields);
        if (!analyzer)
            continue;
        // Four runs make "*-*-31" tell something: any four in a row pass over a month that has no
        // 31st, and both sides must skip it.
        const AnalyzerAnswer systemd = AnalyzeCalendar(c.expression, 4);
        ASSERT_TRUE(systemd.accepted) << systemd.said;
        EXPECT_EQ(CommonNextRuns(*common, std::time(nullptr), 4), systemd.next);
    }
    if (analyzer) {
        // The counterpart: a weekday that does not exist must be refused with systemd's own words
        // kept in said.
        const AnalyzerAnswer refused = AnalyzeCalendar("Mon..Funday 02:30", 1);
        EXPECT_FALSE(refused.accepted);
        EXPECT_NE(refused.said.find("Failed to parse calendar specification"), std::string::npos) << refused.said;
    }
}

} // namespace
