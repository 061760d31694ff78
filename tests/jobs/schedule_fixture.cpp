/*
 * Gives each schedule test its own home, configuration folder and PATH, where shell scripts take
 * the place of systemctl, loginctl and crontab. The constructor writes the scripts and sets the
 * environment; the destructor puts ZUNDER_HOME and PATH back. Test and scripts communicate through
 * two files: the scripts append their calls to one, which Calls() reads and deletes, and refuse
 * the words that FailCallsWith() puts in the other. Environment variables belong to the whole
 * process, so two of these fixtures must not be alive at once.
 */
#include "tests/jobs/schedule_fixture.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

namespace fs = std::filesystem;

namespace {

void WriteProgram(const fs::path& path, const std::string& text)
{
    WriteFileBytes(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

// Every stand-in starts alike: its words go to calls, and a word of fail fails it.
std::string StandInHead(const std::string& name, const fs::path& folder)
{
    // The call is recorded before the fail words are checked, so refused calls are in the record
    // too. A missing fail file refuses nothing. The folder's path stands in single quotes and must
    // not contain one.
    return "#!/bin/sh\n"
           "printf '%s\\n' \"" +
           name + " $*\" >> '" + (folder / "calls").string() +
           "'\n"
           "for word in $(cat '" +
           (folder / "fail").string() +
           "' 2>/dev/null); do\n"
           "  for given in \"$@\"; do [ \"$given\" = \"$word\" ] && { echo \"" +
           name +
           ": $word refused\" >&2; exit 1; }; done\n"
           "done\n";
}

} // namespace

// Both variables must be set beforehand, since a std::string cannot be built from a null pointer.
ScheduleTest::ScheduleTest() : m_buildHome(std::getenv("ZUNDER_HOME")), m_path(std::getenv("PATH"))
{
    fs::create_directories(Home());
    for (const char* part : {"bin", "lib", "msg", "sql", "res"})
        fs::create_directory_symlink(fs::path(m_buildHome) / part, Home() / part);
    const fs::path standin = Work() / "standin";
    fs::create_directories(standin / "bin");
    // The spaces around $* make "show" match as a whole word, so show-environment prints nothing
    // and just succeeds.
    WriteProgram(standin / "bin" / "systemctl",
                 StandInHead("systemctl", standin) +
                     "case \" $* \" in *\" show \"*) for unit in \"$@\"; do case \"$unit\" in *.timer)\n"
                     "  printf 'Id=%s\\nNextElapseUSecRealtime=Mon 2027-01-04 02:30:00 UTC\\n\\n' \"$unit\";; esac; "
                     "done;; esac\n");
    WriteProgram(standin / "bin" / "loginctl", StandInHead("loginctl", standin) + "echo no\n");
    WriteProgram(standin / "bin" / "crontab", StandInHead("crontab", standin) +
                                                  "case \"$1\" in\n"
                                                  "  -l) cat '" +
                                                  Crontab().string() +
                                                  "' 2>/dev/null || { echo \"no crontab for $(id -un)\" >&2; "
                                                  "exit 1; };;\n"
                                                  "  -) cat > '" +
                                                  Crontab().string() +
                                                  "';;\n"
                                                  "esac\n");
    setenv("ZUNDER_HOME", Home().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (Work() / "config").c_str(), 1);
    setenv("PATH", ((standin / "bin").string() + ":" + m_path).c_str(), 1);
}

ScheduleTest::~ScheduleTest()
{
    // The next fixture reads ZUNDER_HOME as the build's home, so it must not find this test's
    // folder there.
    setenv("ZUNDER_HOME", m_buildHome.c_str(), 1);
    setenv("PATH", m_path.c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
}

int ScheduleTest::Console(const std::vector<std::string>& words)
{
    std::vector<std::string> args = {"--instance", InstanceFolder()};
    args.insert(args.end(), words.begin(), words.end());
    const std::string output = (Work() / "console.out").string();
    const int status = ExitOf(StartConsole(args, output));
    m_said = ReadFileBytes(output);
    return status;
}

std::vector<std::string> ScheduleTest::Calls()
{
    const fs::path file = Work() / "standin" / "calls";
    std::istringstream text(fs::exists(file) ? ReadFileBytes(file) : "");
    // Deleting the file makes each read start afresh; with no file the list is empty.
    fs::remove(file);
    std::vector<std::string> calls;
    for (std::string line; std::getline(text, line);)
        calls.push_back(line);
    return calls;
}

void ScheduleTest::FailCallsWith(const std::vector<std::string>& words)
{
    std::string text;
    for (const std::string& word : words)
        text += word + "\n";
    WriteFileBytes(Work() / "standin" / "fail", text);
}

std::vector<std::string> ScheduleTest::UnitFiles() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a missing folder gives an empty list instead of an exception.
    for (const fs::directory_entry& entry : fs::directory_iterator(UnitFolder(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ScheduleTest::OddScript(const std::string& destination)
{
    // These characters are special to systemd, cron or the shell, so a quoting mistake changes the
    // path.
    const fs::path folder = Work() / "my scripts 100% $HOME 'q' \"dq\" back\\slash é";
    fs::create_directories(folder);
    const std::string path = (folder / "nightly run.bdf").string();
    WriteFileBytes(path, RenderBackupScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, destination)));
    return path;
}

std::string ScheduleTest::UserName()
{
    const passwd* user = getpwuid(geteuid());
    return user ? user->pw_name : "";
}
