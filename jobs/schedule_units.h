#pragma once
// What a schedule is, and how it is written for each engine: a service
// and a timer unit for the user's systemd manager, or a line of the
// user's crontab. Each text is quoted by the rules of whoever reads it,
// and read back by the same rules, so that a path with blanks, quotes,
// '%', '$' or letters beyond ASCII reaches the run as it was given.
//
// systemd (systemd.service(5), "Command lines"; systemd.unit(5),
// "Specifiers"): every word of ExecStart= between double quotes, with '\'
// and '"' escaped and '%' doubled; '$' doubled in the arguments (it
// starts a variable there) but not in the program's path, which is never
// expanded; Environment= the same without the '$' rule.
//
// cron (crontab(5)): the command goes to /bin/sh after cron turns each
// '%' not escaped as "\%" into a line break. Every word is quoted for the
// shell between single quotes, and each '%' is written outside them as
// "\%", so that the backslash before it is one cron reads as an escape.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Schedule {
    std::string name;
    std::string calendar;                 // as given, a systemd calendar expression
    std::vector<std::string> command;     // the run-backup command line, the console's path first
    std::vector<std::string> environment; // "NAME=value" each, set for the run
};

// The run-backup command line's value of an option ("--script"), empty when it has none.
std::string CommandOption(const Schedule& schedule, const std::string& option);

// "sorv-backup-NAME.service", "sorv-backup-NAME.timer".
std::string ServiceUnitName(const std::string& name);
std::string TimerUnitName(const std::string& name);
constexpr std::string_view kUnitPrefix = "sorv-backup-";

// Why the name cannot name a schedule (letters, digits, '-' and '_', at
// most 64, not starting with '-'); empty when it can.
std::string ScheduleNameProblem(const std::string& name);
// A name made from the script's file name, such as "users" for /tmp/users.bdf.
std::string ScheduleNameFor(const std::string& script);
// Why the text cannot go into a unit or a crontab line (a control
// character, a byte that is not well-formed UTF-8); empty when it can.
std::string UnitTextProblem(std::string_view text);
// Why the text is no calendar expression of either engine's alphabet; empty when it may be one.
std::string CalendarTextProblem(std::string_view calendar);

// systemd's quoting.
std::string QuoteExecProgram(std::string_view path);
std::string QuoteExecArgument(std::string_view word);
std::string QuoteEnvironment(std::string_view assignment);
// The words of an ExecStart= value as systemd gives them to the program;
// none when it holds what this console does not write (a specifier other
// than %%, a variable, an escape it does not know, an open quote).
std::optional<std::vector<std::string>> SplitExecLine(std::string_view value);
// The assignments of an Environment= value, by the same rules without variables.
std::optional<std::vector<std::string>> SplitEnvironment(std::string_view value);

struct UnitFiles {
    std::string service;
    std::string timer;
};
UnitFiles RenderUnits(const Schedule& schedule);
// The schedule the two files hold; none when they are not as RenderUnits writes them.
std::optional<Schedule> ReadUnits(const std::string& name, std::string_view service, std::string_view timer);

// cron's and the shell's quoting.
std::string QuoteForCron(std::string_view word);
// The command of the schedule's crontab line (after its five time fields).
std::string CronCommand(const Schedule& schedule);
// The text cron hands to /bin/sh for a line's command: "\%" becomes '%',
// and the command ends at the first other '%'.
std::string CronShellText(std::string_view command);
// The command and assignments CronCommand wrote, read back; none when the line is not one it writes.
std::optional<Schedule> ReadCronCommand(const std::string& name, const std::string& calendar, std::string_view command);
