#pragma once
// The calendar of a schedule, in systemd's calendar syntax (systemd.time(7)).
// systemd reads every expression itself, and systemd-analyze checks it
// and tells the next runs. A crontab line expresses only the common
// forms, which both engines read alike:
//
//   daily at a time      "02:30", "*-*-* 02:30", "daily" (at 00:00)
//   chosen weekdays      "Mon,Fri 02:30", "Mon..Fri *-*-* 02:30", "weekly" (Mon 00:00)
//   a day of the month   "*-*-15 02:30", "monthly" (the 1st at 00:00)
//
// (hours and minutes of one or two digits, seconds :00 if any, weekday
// names of three letters or whole, in any case).

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CommonCalendar {
    enum class Days { Every, Weekdays, MonthDay };
    Days days = Days::Every;
    std::vector<int> weekdays; // as cron numbers them: 0 Sunday to 6 Saturday, ascending
    int monthDay = 0;          // 1 to 31
    int hour = 0;
    int minute = 0;
};

// The forms, as a refusal names them.
extern const char* const kCommonForms;

std::optional<CommonCalendar> ReadCommonCalendar(std::string_view expression);
// The five time fields of a crontab line: "30 2 * * 1,5".
std::string CronFields(const CommonCalendar& calendar);
// The next count times after the given one, in local time as
// systemd-analyze writes them ("Fri 2027-01-01 02:30:00 CET").
std::vector<std::string> CommonNextRuns(const CommonCalendar& calendar, std::time_t after, int count);

// What systemd-analyze said.
struct AnalyzerAnswer {
    bool installed = false; // false: nothing was asked
    bool accepted = false;
    std::vector<std::string> next; // for a calendar: its next runs
    std::string said;              // why it refused
};
// systemd-analyze calendar --iterations=COUNT EXPRESSION.
AnalyzerAnswer AnalyzeCalendar(const std::string& expression, int count);
// systemd-analyze --user verify FILE...; it keeps its state below
// runtimeFolder, so that it needs no session of the user's.
AnalyzerAnswer VerifyUnits(const std::vector<std::string>& files, const std::string& runtimeFolder);
