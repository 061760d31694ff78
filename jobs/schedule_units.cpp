/*
 * Turns a Schedule into the text each scheduler keeps, and that text back into a Schedule.
 * RenderUnits writes a service and a timer which ReadUnits reads; CronCommand writes the command
 * of a crontab line which ReadCronCommand reads. Each writer and its reader must change together,
 * because a reader gives nothing for text outside its writer's forms, and the schedule is then
 * known by little more than its name. The quoting does not stop control characters, so names,
 * words and calendars are meant to pass the ...Problem checks first; these return an empty string
 * when all is well.
 */
#include "jobs/schedule_units.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace {

// Starts with '#', so both systemd and ValuesOf pass over the line.
constexpr std::string_view kWrittenBy = "# Written by sorvcon schedule add; sorvcon schedule remove ";
// CronCommand ends with this and ReadCronCommand insists on it; with another text here, lines
// already in a crontab would no longer be read.
constexpr std::string_view kDiscardOutput = " >/dev/null";

// Words of these characters need no quotes, for systemd and the shell alike.
bool IsPlain(std::string_view word)
{
    // An empty word is not plain: without quotes it would vanish from the line.
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("_./:,+=@-").find(c) != std::string_view::npos;
    });
}

// The length of the well-formed UTF-8 sequence at text[at], 0 when there is none.
size_t SequenceAt(std::string_view text, size_t at)
{
    // Read as unsigned, since a plain char may be negative for bytes from 0x80 up and the
    // comparisons below would fail. The caller makes sure that at is inside the text.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned long lowest = 0;
    unsigned long code = 0;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin an overlong form of an ASCII
    // character, and the leads above 0xF4 because they lie beyond the last code point, 0x10FFFF.
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2, lowest = 0x80, code = lead & 0x1f;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3, lowest = 0x800, code = lead & 0x0f;
    else if (lead >= 0xf0 && lead <= 0xf4)
        length = 4, lowest = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (at + length > text.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        // Each following byte adds six bits: 0xC3 0xA9 starts with 3, and 3 * 64 + 0x29 is 0xE9,
        // the letter é.
        code = (code << 6) | (byte(at + i) & 0x3f);
    }
    // Refuses what the lead byte alone does not show: overlong forms (0xE0 0x80 0x80 comes to 0,
    // below 0x800), the surrogates (0xED 0xA0 0x80 comes to 0xD800) and codes past the end.
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}

// Puts a word that is not plain in double quotes, with a backslash before '\' and '"'. '%' is
// doubled since it starts a specifier, and '$' where dollars says that variables are expanded: 50%
// "x" becomes "50%% \"x\"". An empty word becomes "".
std::string QuoteForSystemd(std::string_view word, bool dollars)
{
    if (IsPlain(word))
        return std::string(word);
    std::string quoted = "\"";
    for (const char c : word) {
        if (c == '\\' || c == '"')
            quoted += '\\';
        if (c == '%' || (dollars && c == '$'))
            quoted += c;
        quoted += c;
    }
    return quoted + "\"";
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Below zero, so that callers can tell "not a digit" from the digit 0.
    return -1;
}

// systemd's word splitting: blanks between words, double or single quotes
// around a part, C escapes. Each word keeps its specifiers and variables,
// which the caller resolves; none for an open quote or an unknown escape.
std::optional<std::vector<std::string>> UnquoteWords(std::string_view value)
{
    std::vector<std::string> words;
    size_t at = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (true) {
        while (at < value.size() && blank(value[at]))
            ++at;
        if (at == value.size())
            return words;
        std::string word;
        // The quote that is open, or '\0'. While one is open, blanks and the other kind of quote
        // are ordinary characters, and parts that touch join into one word: a"b c"d is the word ab
        // cd.
        char quote = '\0';
        for (; at < value.size() && (quote || !blank(value[at])); ++at) {
            const char c = value[at];
            if (quote && c == quote) {
                quote = '\0';
            } else if (!quote && (c == '"' || c == '\'')) {
                quote = c;
            } else if (c == '\\') {
                if (++at == value.size())
                    return std::nullopt;
                const char escaped = value[at];
                // Both digits must be there before they are read: \x41 gives 4 * 16 + 1 = 65, the
                // letter A, while \x4 at the end of the value falls through to the refusal.
                if (escaped == 'x' && at + 2 < value.size() && HexDigit(value[at + 1]) >= 0 &&
                    HexDigit(value[at + 2]) >= 0) {
                    word += static_cast<char>(HexDigit(value[at + 1]) * 16 + HexDigit(value[at + 2]));
                    at += 2;
                } else if (escaped == 'n' || escaped == 't') {
                    word += escaped == 'n' ? '\n' : '\t';
                } else if (escaped == '\\' || escaped == '"' || escaped == '\'' || escaped == ' ') {
                    word += escaped;
                } else {
                    return std::nullopt;
                }
            } else {
                word += c;
            }
        }
        if (quote)
            return std::nullopt;
        // Reached for "" as well, so an empty quoted word is kept as an empty argument.
        words.push_back(std::move(word));
    }
}

// "%%" back to '%' and, where '$' starts a variable, "$$" back to '$'.
std::optional<std::string> Resolved(const std::string& word, bool dollars)
{
    std::string text;
    for (size_t at = 0; at < word.size(); ++at) {
        const char c = word[at];
        if (c == '%' || (dollars && c == '$')) {
            // A single '%' or '$' is a real specifier or variable, such as %h, whose value only
            // systemd knows, so the word cannot be given as plain text.
            if (at + 1 == word.size() || word[at + 1] != c)
                return std::nullopt;
            ++at;
        }
        text += c;
    }
    return text;
}

// The value of each "Key=" line, in order, of a unit file.
std::vector<std::string> ValuesOf(std::string_view file, std::string_view key)
{
    std::vector<std::string> values;
    for (size_t start = 0; start < file.size();) {
        // A last line without a newline ends at the end of the file.
        const size_t end = std::min(file.find('\n', start), file.size());
        std::string_view line = file.substr(start, end - start);
        start = end + 1;
        // The '=' must follow the key at once, so that asking for Environment does not bring in an
        // EnvironmentFile= line.
        if (line.starts_with(key) && line.size() > key.size() && line[key.size()] == '=')
            values.emplace_back(line.substr(key.size() + 1));
    }
    return values;
}

// RenderUnits writes such a key once. None or several means that the file was changed by hand, and
// choosing one of them would misreport the schedule.
std::optional<std::string> OnlyValue(std::string_view file, std::string_view key)
{
    const std::vector<std::string> values = ValuesOf(file, key);
    if (values.size() != 1)
        return std::nullopt;
    return values.front();
}

// The shell's words of what CronCommand writes: unquoted plain text,
// single-quoted parts and backslash escapes; none for anything else
// (an expansion, another redirection, double quotes).
std::optional<std::vector<std::string>> ShellWords(std::string_view text)
{
    std::vector<std::string> words;
    size_t at = 0;
    while (true) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        if (at == text.size())
            return words;
        std::string word;
        for (; at < text.size() && text[at] != ' '; ++at) {
            const char c = text[at];
            if (c == '\'') {
                // Nothing is special inside single quotes, so the part runs to the next quote,
                // whatever is in it. 'it'\''s' is therefore read as 'it', an escaped quote and
                // 's', joined to it's.
                const size_t close = text.find('\'', at + 1);
                if (close == std::string_view::npos)
                    return std::nullopt;
                word += text.substr(at + 1, close - at - 1);
                at = close;
            } else if (c == '\\' && at + 1 < text.size()) {
                word += text[++at];
            } else if (c == '%' || IsPlain(std::string_view(&c, 1))) {
                // cron has turned "\%" into '%', which the shell takes as it is.
                word += c;
            } else {
                return std::nullopt;
            }
        }
        words.push_back(std::move(word));
    }
}

// True for NAME=value with a name of letters, digits and '_'. An option such as --mode=fast is not
// one, because of its dashes.
bool IsAssignment(const std::string& word)
{
    const size_t equals = word.find('=');
    return equals != std::string::npos && equals > 0 && word[0] != '/' &&
           std::all_of(word.begin(), word.begin() + static_cast<long>(equals),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

} // namespace

std::string CommandOption(const Schedule& schedule, const std::string& option)
{
    // Finds the option as a word of its own and returns the word after it; an option that is
    // absent or stands last gives an empty string. If it is given twice, the first counts.
    const auto found = std::find(schedule.command.begin(), schedule.command.end(), option);
    return found == schedule.command.end() || found + 1 == schedule.command.end() ? "" : *(found + 1);
}

std::string ServiceUnitName(const std::string& name) { return std::string(kUnitPrefix) + name + ".service"; }
std::string TimerUnitName(const std::string& name) { return std::string(kUnitPrefix) + name + ".timer"; }

std::string ScheduleNameProblem(const std::string& name)
{
    if (name.empty() || name.size() > 64)
        return "A schedule's name has 1 to 64 characters, not " + std::to_string(name.size()) + ".";
    // A name in front of which a dash stands would look like an option on a command line.
    if (name.front() == '-')
        return "A schedule's name does not start with '-'.";
    for (const char c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            return "A schedule's name holds letters, digits, '-' and '_' only (it names the timer's unit), not '" +
                   std::string(1, c) + "'.";
    }
    return "";
}

std::string ScheduleNameFor(const std::string& script)
{
    // Each run of other characters becomes one '-', none at either end.
    std::string name;
    // "my  site (old).sh" has the stem "my  site (old)": the two blanks make one dash, the blank
    // and the bracket another, and the dash from the last bracket is trimmed, which leaves
    // my-site-old.
    for (const char c : std::filesystem::path(script).stem().string()) {
        if (static_cast<unsigned char>(c) < 0x80 && (std::isalnum(static_cast<unsigned char>(c)) || c == '_'))
            name += c;
        else if (!name.empty() && name.back() != '-')
            name += '-';
    }
    while (!name.empty() && name.back() == '-')
        name.pop_back();
    // A script whose name has no usable character still needs a name; the cut keeps to the 64
    // characters that ScheduleNameProblem allows.
    return name.empty() ? "backup" : name.substr(0, 64);
}

// Returns a clause that starts with "it", for the caller to set into a sentence of its own.
std::string UnitTextProblem(std::string_view text)
{
    for (size_t at = 0; at < text.size();) {
        const auto code = static_cast<unsigned char>(text[at]);
        // Tested before SequenceAt, which takes every byte below 0x80 as well-formed. A newline
        // matters most: it would end the line and start another one in the unit or crontab.
        if (code < 0x20 || code == 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", code);
            return std::string("it holds the control character ") + hex + ", which no unit or crontab line can hold";
        }
        const size_t length = SequenceAt(text, at);
        if (length == 0)
            return "it holds a byte that is not part of well-formed UTF-8, which a unit file cannot hold";
        at += length;
    }
    return "";
}

// Looks at the characters alone; whether the expression means anything is for the engine's
// CheckCalendar. With quotes, '%', '#' and newlines shut out, the calendar can go unquoted into
// OnCalendar= and into the crontab's comment.
std::string CalendarTextProblem(std::string_view calendar)
{
    if (calendar.find_first_not_of(' ') == std::string_view::npos)
        return "The calendar expression is empty.";
    for (const char c : calendar) {
        if (!std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
            if (std::string_view(" ,.:*/~+_-").find(c) == std::string_view::npos)
                return "The calendar expression holds '" + std::string(1, c) +
                       "', which no calendar expression has (see systemd.time(7)).";
        }
    }
    return "";
}

// The program and the environment leave '$' alone, since systemd expands variables in the
// arguments of ExecStart= but not in these two.
std::string QuoteExecProgram(std::string_view path) { return QuoteForSystemd(path, false); }
std::string QuoteExecArgument(std::string_view word) { return QuoteForSystemd(word, true); }
std::string QuoteEnvironment(std::string_view assignment) { return QuoteForSystemd(assignment, false); }

std::optional<std::vector<std::string>> SplitExecLine(std::string_view value)
{
    const std::optional<std::vector<std::string>> words = UnquoteWords(value);
    if (!words || words->empty())
        return std::nullopt;
    std::vector<std::string> command;
    for (size_t at = 0; at < words->size(); ++at) {
        // at > 0 mirrors the writing: the first word came from QuoteExecProgram with its '$'
        // single, the others from QuoteExecArgument with theirs doubled.
        std::optional<std::string> word = Resolved((*words)[at], at > 0);
        if (!word)
            return std::nullopt;
        command.push_back(std::move(*word));
    }
    return command;
}

// One Environment= line may hold several assignments, so each word is resolved and tested by
// itself; a single bad one makes the whole value unreadable.
std::optional<std::vector<std::string>> SplitEnvironment(std::string_view value)
{
    const std::optional<std::vector<std::string>> words = UnquoteWords(value);
    if (!words)
        return std::nullopt;
    std::vector<std::string> assignments;
    for (const std::string& word : *words) {
        std::optional<std::string> assignment = Resolved(word, false);
        if (!assignment || !IsAssignment(*assignment))
            return std::nullopt;
        assignments.push_back(std::move(*assignment));
    }
    return assignments;
}

UnitFiles RenderUnits(const Schedule& schedule)
{
    const std::string header = std::string(kWrittenBy) + schedule.name + " removes it.\n";
    // The command must have at least its program, since front() of an empty list is undefined.
    std::string exec = QuoteExecProgram(schedule.command.front());
    for (size_t at = 1; at < schedule.command.size(); ++at)
        exec += " " + QuoteExecArgument(schedule.command[at]);
    // A oneshot service counts as starting until its program ends, so a start timeout would cut
    // off a long backup; that is why it is set to infinity.
    std::string service = header + "[Unit]\nDescription=SORV backup " + schedule.name +
                          "\n\n[Service]\nType=oneshot\n"
                          "# A backup takes what its files take; the runner limits its copy commands itself.\n"
                          "TimeoutStartSec=infinity\n";
    for (const std::string& assignment : schedule.environment)
        service += "Environment=" + QuoteEnvironment(assignment) + "\n";
    service += "ExecStart=" + exec + "\n";
    // No Unit= line is needed: a timer starts the service that shares its name, which
    // ServiceUnitName and TimerUnitName see to.
    const std::string timer = header + "[Unit]\nDescription=SORV backup " + schedule.name +
                              " on its calendar\n\n[Timer]\nOnCalendar=" + schedule.calendar +
                              "\n# A run missed while the machine was off is made up at the next start.\n"
                              "Persistent=true\n\n[Install]\nWantedBy=timers.target\n";
    return {service, timer};
}

std::optional<Schedule> ReadUnits(const std::string& name, std::string_view service, std::string_view timer)
{
    const std::optional<std::string> calendar = OnlyValue(timer, "OnCalendar");
    const std::optional<std::string> exec = OnlyValue(service, "ExecStart");
    if (!calendar || !exec)
        return std::nullopt;
    std::optional<std::vector<std::string>> command = SplitExecLine(*exec);
    if (!command)
        return std::nullopt;
    Schedule schedule{name, *calendar, std::move(*command), {}};
    // Environment= may be there many times or not at all; the assignments are gathered in the
    // order of the file, as RenderUnits wrote them.
    for (const std::string& value : ValuesOf(service, "Environment")) {
        const std::optional<std::vector<std::string>> assignments = SplitEnvironment(value);
        if (!assignments)
            return std::nullopt;
        schedule.environment.insert(schedule.environment.end(), assignments->begin(), assignments->end());
    }
    return schedule;
}

// Quotes for two readers: cron, which takes '%' for itself, and then the shell. The word 50% off
// becomes '50'\%' off'; cron makes that '50'%' off', and the shell joins the parts to 50% off.
std::string QuoteForCron(std::string_view word)
{
    if (IsPlain(word))
        return std::string(word);
    std::string quoted;
    bool open = false;
    for (const char c : word) {
        if (c == '%') {
            // Outside the quotes, so that the backslash is cron's escape and
            // never the end of a quoted backslash: "'a\'\%'b'" is a\%b.
            if (open)
                quoted += '\'';
            quoted += "\\%";
            open = false;
            continue;
        }
        if (!open)
            quoted += '\'';
        open = true;
        // A single quote cannot stand inside single quotes, so this closes them, adds an escaped
        // quote and opens them again; open therefore stays true.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    if (open)
        quoted += '\'';
    // Nothing was added only if the word was empty, and it needs its quotes to remain an argument.
    return quoted.empty() ? "''" : quoted;
}

std::string CronCommand(const Schedule& schedule)
{
    std::string command;
    for (const std::string& assignment : schedule.environment) {
        // Only the value is quoted. With quotes around the name as well, the shell would take the
        // word for a command and not for an assignment.
        const size_t equals = assignment.find('=');
        command += assignment.substr(0, equals + 1) + QuoteForCron(assignment.substr(equals + 1)) + " ";
    }
    for (size_t at = 0; at < schedule.command.size(); ++at)
        command += (at ? " " : "") + QuoteForCron(schedule.command[at]);
    // The run's own log tells everything; cron would mail each night's progress.
    return command + std::string(kDiscardOutput);
}

// Gives the text that cron hands to the shell: date +\%F becomes date +%F. LaunchOf uses it to run
// a line as cron would, and ReadCronCommand to read one back.
std::string CronShellText(std::string_view command)
{
    std::string text;
    for (size_t at = 0; at < command.size(); ++at) {
        const char c = command[at];
        if (c == '\\' && at + 1 < command.size()) {
            // cron drops the backslash of "\%" only, and keeps any other pair as it is.
            if (command[at + 1] != '%')
                text += c;
            // Takes the second character of the pair along, so that it is not looked at again as
            // the start of another one.
            text += command[++at];
        } else if (c == '%') {
            // cron ends the command at a '%' without a backslash and feeds what follows to its
            // standard input.
            break;
        } else {
            text += c;
        }
    }
    return text;
}

std::optional<Schedule> ReadCronCommand(const std::string& name, const std::string& calendar, std::string_view command)
{
    // The redirection is checked and cut off first, since ShellWords refuses any '>' outside
    // quotes.
    if (!command.ends_with(kDiscardOutput))
        return std::nullopt;
    const std::string text = CronShellText(command.substr(0, command.size() - kDiscardOutput.size()));
    std::optional<std::vector<std::string>> words = ShellWords(text);
    if (!words)
        return std::nullopt;
    Schedule schedule{name, calendar, {}, {}};
    for (std::string& word : *words) {
        // As in the shell, assignments count only before the program; a later word such as A=b is
        // one of its arguments.
        if (schedule.command.empty() && IsAssignment(word))
            schedule.environment.push_back(std::move(word));
        else
            schedule.command.push_back(std::move(word));
    }
    // A line of assignments alone runs nothing, so it is no schedule.
    if (schedule.command.empty())
        return std::nullopt;
    return schedule;
}
