/*
 * Reads the calendar forms that cron and systemd share, turns them into crontab fields and works
 * out their next runs, and asks systemd-analyze about calendars and unit files. ReadCommonCalendar
 * splits an expression at its spaces and passes the pieces to ReadTime, ReadWeekdays and ReadDate,
 * which fill one CommonCalendar between them. CronFields and CommonNextRuns work from that value
 * alone, with weekdays numbered as cron does. AnalyzeCalendar and VerifyUnits run the tool instead
 * and put its verdict in an AnalyzerAnswer, which stays at its defaults when the tool is not
 * installed.
 */
#include "jobs/schedule_calendar.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

#include "jobs/child_process.h"

namespace {

constexpr int kToolSeconds = 60;

// systemd's order of the week: Monday first; the numbers are cron's.
struct DayName {
    const char* shortName;
    const char* longName;
    int cron;
};
// The position in this table is the day's place in a range, so the order matters: Sunday comes
// last here although cron numbers it 0, which lets "Sat..Sun" run forwards.
constexpr DayName kWeek[] = {{"mon", "monday", 1},   {"tue", "tuesday", 2}, {"wed", "wednesday", 3},
                             {"thu", "thursday", 4}, {"fri", "friday", 5},  {"sat", "saturday", 6},
                             {"sun", "sunday", 0}};

// Runs of spaces count as one separator and leave no empty tokens. With another separator the
// empty pieces are kept, so that the callers can refuse them: "Mon,,Fri" gives "Mon", "" and
// "Fri", and "02:" gives "02" and "". An empty text gives no tokens.
std::vector<std::string> Tokens(std::string_view text, char separator)
{
    std::vector<std::string> tokens;
    std::string token;
    for (const char c : text) {
        if (c == separator) {
            if (!token.empty() || separator != ' ')
                tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty() || (separator != ' ' && !tokens.empty()))
        tokens.push_back(token);
    return tokens;
}

// One or two digits and nothing else, so signs and spaces are refused and stoi can neither fail
// nor overflow. "07" gives 7; "007" is refused for its length.
std::optional<int> SmallNumber(std::string_view text, int lowest, int highest)
{
    if (text.empty() || text.size() > 2 || !std::all_of(text.begin(), text.end(), ::isdigit))
        return std::nullopt;
    const int value = std::stoi(std::string(text));
    if (value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Its place in the week (0 for Monday), or none.
std::optional<int> DayIndex(std::string name)
{
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    for (int index = 0; index < 7; ++index) {
        if (name == kWeek[index].shortName || name == kWeek[index].longName)
            return index;
    }
    return std::nullopt;
}

// Reads a list of days and ranges, "Mon..Wed,Fri" giving 1, 2, 3 and 5. The set drops duplicates
// and puts the numbers in ascending order, so "Sat..Sun" becomes 0, 6.
bool ReadWeekdays(const std::string& text, CommonCalendar& calendar)
{
    std::set<int> days;
    for (const std::string& item : Tokens(text, ',')) {
        const size_t range = item.find("..");
        const std::optional<int> first = DayIndex(item.substr(0, range));
        const std::optional<int> last = range == std::string::npos ? first : DayIndex(item.substr(range + 2));
        // A range that runs backwards in the Monday-first week, such as "Sun..Mon" (6 to 0), is
        // refused, as is an unknown or empty name.
        if (!first || !last || *last < *first)
            return false;
        for (int index = *first; index <= *last; ++index)
            days.insert(kWeek[index].cron);
    }
    calendar.days = CommonCalendar::Days::Weekdays;
    calendar.weekdays.assign(days.begin(), days.end());
    return !days.empty();
}

// Seconds may be given only as zero, since a crontab line has no field for them. The calendar is
// changed only once both hour and minute have been read.
bool ReadTime(const std::string& text, CommonCalendar& calendar)
{
    const std::vector<std::string> parts = Tokens(text, ':');
    if (parts.size() < 2 || parts.size() > 3 || (parts.size() == 3 && parts[2] != "00" && parts[2] != "0"))
        return false;
    const std::optional<int> hour = SmallNumber(parts[0], 0, 23);
    const std::optional<int> minute = SmallNumber(parts[1], 0, 59);
    if (!hour || !minute)
        return false;
    calendar.hour = *hour;
    calendar.minute = *minute;
    return true;
}

// "*-*-*" or "*-*-DD".
bool ReadDate(const std::string& text, CommonCalendar& calendar)
{
    if (!text.starts_with("*-*-"))
        return false;
    const std::string day = text.substr(4);
    if (day == "*")
        return true;
    const std::optional<int> monthDay = SmallNumber(day, 1, 31);
    // A weekday together with a day of the month is refused because the engines differ: cron runs
    // when either matches, systemd only when both do. This relies on the weekdays having been read
    // before the date.
    if (!monthDay || calendar.days == CommonCalendar::Days::Weekdays)
        return false;
    calendar.days = CommonCalendar::Days::MonthDay;
    calendar.monthDay = *monthDay;
    return true;
}

std::string LocalTime(std::time_t time)
{
    std::tm local{};
    localtime_r(&time, &local);
    char text[64];
    std::strftime(text, sizeof text, "%a %Y-%m-%d %H:%M:%S %Z", &local);
    return text;
}

// Compares tm_wday directly with the stored weekdays, as both count from 0 for Sunday. The day
// must have been normalised by mktime first, or its weekday is stale.
bool DayMatches(const CommonCalendar& calendar, const std::tm& day)
{
    switch (calendar.days) {
    case CommonCalendar::Days::Weekdays:
        return std::find(calendar.weekdays.begin(), calendar.weekdays.end(), day.tm_wday) != calendar.weekdays.end();
    case CommonCalendar::Days::MonthDay:
        return day.tm_mday == calendar.monthDay;
    case CommonCalendar::Days::Every:
        break;
    }
    return true;
}

std::string Trimmed(std::string text)
{
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    const size_t first = text.find_first_not_of(" \t\n");
    return first == std::string::npos ? "" : text.substr(first);
}

} // namespace

const char* const kCommonForms =
    "daily at a time (\"02:30\"), chosen weekdays at a time (\"Mon,Fri 02:30\", \"Mon..Fri 02:30\"), or a day of "
    "the month at a time (\"*-*-15 02:30\"); also \"daily\", \"weekly\" and \"monthly\"";

// The expression is taken apart from both ends: the time must be last, weekdays may come first,
// and what is left may only be one date. "Mon..Fri *-*-* 02:30" loses "02:30", then "Mon..Fri",
// and "*-*-*" is left for ReadDate. Anything else gives nullopt.
std::optional<CommonCalendar> ReadCommonCalendar(std::string_view expression)
{
    std::vector<std::string> tokens = Tokens(expression, ' ');
    CommonCalendar calendar;
    // A single word that is none of these three falls through, since it may be a time alone, such
    // as "02:30".
    if (tokens.size() == 1) {
        std::string word = tokens[0];
        std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
        if (word == "daily")
            return calendar;
        if (word == "weekly") {
            calendar.days = CommonCalendar::Days::Weekdays;
            calendar.weekdays = {1};
            return calendar;
        }
        if (word == "monthly") {
            calendar.days = CommonCalendar::Days::MonthDay;
            calendar.monthDay = 1;
            return calendar;
        }
    }
    if (tokens.empty() || tokens.size() > 3 || !ReadTime(tokens.back(), calendar))
        return std::nullopt;
    tokens.pop_back();
    if (!tokens.empty() && !tokens.front().starts_with("*") && !ReadWeekdays(tokens.front(), calendar))
        return std::nullopt;
    // The days are Weekdays at this point only if the first token was just read as such, so that
    // token is done with and goes.
    if (calendar.days == CommonCalendar::Days::Weekdays)
        tokens.erase(tokens.begin());
    if (tokens.size() > 1 || (tokens.size() == 1 && !ReadDate(tokens.front(), calendar)))
        return std::nullopt;
    return calendar;
}

// Minute comes before hour, and the day sits in the third field or the fifth: the 15th at 02:30
// gives "30 2 15 * *".
std::string CronFields(const CommonCalendar& calendar)
{
    std::string fields = std::to_string(calendar.minute) + " " + std::to_string(calendar.hour) + " ";
    switch (calendar.days) {
    case CommonCalendar::Days::MonthDay:
        return fields + std::to_string(calendar.monthDay) + " * *";
    case CommonCalendar::Days::Weekdays: {
        std::string days;
        for (const int day : calendar.weekdays)
            days += (days.empty() ? "" : ",") + std::to_string(day);
        return fields + "* * " + days;
    }
    case CommonCalendar::Days::Every:
        break;
    }
    return fields + "* * *";
}

// Tries one day after another, starting with the day of the given time, whose run may still be
// ahead. The search stops after 12000 days, about 32 years, so it ends even for a calendar that
// matches no day, and may then return fewer than count.
std::vector<std::string> CommonNextRuns(const CommonCalendar& calendar, std::time_t after, int count)
{
    std::vector<std::string> runs;
    std::tm day{};
    localtime_r(&after, &day);
    // A day of the month a month may lack comes at least once in a year.
    for (int days = 0; days < 400 * 30 && static_cast<int>(runs.size()) < count; ++days) {
        std::tm at = day;
        // The day may run past the end of the month; mktime carries it over, so January 30 plus 5
        // becomes February 4, and sets the weekday that DayMatches reads.
        at.tm_mday += days;
        at.tm_hour = calendar.hour;
        at.tm_min = calendar.minute;
        at.tm_sec = 0;
        // Lets mktime decide for each date whether summer time holds. Keeping the flag of the
        // starting day would shift runs beyond a clock change by an hour.
        at.tm_isdst = -1;
        const std::time_t time = std::mktime(&at);
        // Strictly later, so a run due at the given second itself is not listed.
        if (time > after && DayMatches(calendar, at))
            runs.push_back(LocalTime(time));
    }
    return runs;
}

AnalyzerAnswer AnalyzeCalendar(const std::string& expression, int count)
{
    AnalyzerAnswer answer;
    const std::string analyzer = FindProgram("systemd-analyze");
    if (analyzer.empty())
        return answer;
    answer.installed = true;
    const ToolRun run =
        RunTool({analyzer, "calendar", "--iterations=" + std::to_string(count), expression}, "", kToolSeconds);
    // A refusal is an answer, not an exception: the caller finds the tool's own words in said.
    answer.accepted = run.status == 0;
    if (!answer.accepted) {
        answer.said = Trimmed(run.error.empty() ? run.output : run.error);
        return answer;
    }
    std::istringstream lines(run.output);
    for (std::string line; std::getline(lines, line);) {
        const std::string trimmed = Trimmed(line);
        // Only the lines of the runs themselves are kept; those giving UTC or the time from now
        // are passed over. The cut is at the first colon because the time has colons too: "Iter.
        // #2: Sat 2027-01-02 02:30:00 CET" keeps everything from "Sat".
        if (trimmed.starts_with("Next elapse:") || trimmed.starts_with("Iter. #"))
            answer.next.push_back(Trimmed(trimmed.substr(trimmed.find(':') + 1)));
    }
    return answer;
}

AnalyzerAnswer VerifyUnits(const std::vector<std::string>& files, const std::string& runtimeFolder)
{
    AnalyzerAnswer answer;
    const std::string analyzer = FindProgram("systemd-analyze");
    if (analyzer.empty())
        return answer;
    answer.installed = true;
    std::vector<std::string> argv = {analyzer, "--user", "verify"};
    argv.insert(argv.end(), files.begin(), files.end());
    const ToolRun run = RunTool(argv, "", kToolSeconds, {"XDG_RUNTIME_DIR=" + runtimeFolder});
    answer.accepted = run.status == 0;
    // Both streams are kept here, errors first, whereas AnalyzeCalendar takes the output only when
    // there is no error text.
    if (!answer.accepted)
        answer.said = Trimmed(run.error + run.output);
    return answer;
}
