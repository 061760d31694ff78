// A dictionary that opens but fails once the run has it (a table gone, held
// by another program past the busy timeout): the run still ends with its
// result, as the log's last line, with every state put back. The instance's
// refusals come from the toolkit's exception root, not the standard one.

#include <sqlite3.h>

#include <filesystem>
#include <functional>

#include "lumsql/luminstance.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Another program's connection to the instance's dictionary.
class OtherProgram {
public:
    explicit OtherProgram(const std::string& folder)
    {
        EXPECT_EQ(sqlite3_open((fs::path(folder) / "dictionary.db").c_str(), &m_db), SQLITE_OK);
    }
    ~OtherProgram() { sqlite3_close(m_db); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void Run(const char* sql) { EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* m_db = nullptr;
};

class LineHookProgress : public RecordingProgress {
public:
    void OnLogLine(const std::string& line) override
    {
        RecordingProgress::OnLogLine(line);
        if (onLine)
            onLine(line);
    }
    std::function<void(const std::string&)> onLine;
};

// The log's last line, without its time.
std::string LastLogLine(const std::string& log)
{
    std::string text = ReadFileBytes(log);
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    const std::string last = text.substr(text.rfind('\n') + 1);
    return last.substr(last.find(' ') + 1);
}

class DictionaryFaultTest : public JobTest {
protected:
    std::string Script()
    {
        return WriteScript(Definition("online", {"USERS", "TOOLS"}, CopyProcedure::ToDirectory, Work().str()));
    }
};

TEST_F(DictionaryFaultTest, RunBackupOnADictionaryMissingATableIsRefusedWithItsResultLine)
{
    const std::string script = Script();
    OtherProgram(InstanceFolder()).Run("DROP TABLE datafile");
    const std::string output = (Work() / "console.out").string();
    EXPECT_EQ(ExitOf(StartConsole({"--instance", InstanceFolder(), "run-backup", "--script", script}, output)), 1);
    const std::string said = ReadFileBytes(output);
    EXPECT_TRUE(Contains(said, "result: refused: ")) << said;
    EXPECT_TRUE(Contains(said, "no such table: datafile")) << said;
    const size_t log = said.find("Log: ");
    ASSERT_NE(log, std::string::npos) << said;
    const std::string path = said.substr(log + 5, said.find('\n', log) - log - 5);
    EXPECT_EQ(LastLogLine(path).rfind("result: refused: ", 0), 0u) << ReadFileBytes(path);
}

// The lock is taken at a point of the run and let go when the run logs its
// first error, so that the states can be put back after it.
TEST_F(DictionaryFaultTest, ADictionaryHeldPastTheBusyTimeoutEndsTheRunWithItsResult)
{
    struct Case {
        const char* when;
        bool atFirstFile; // else as soon as the instance is open
        BackupOutcome outcome;
        const char* result;
    };
    const Case cases[] = {
        {.when = "once open", .atFirstFile = false, .outcome = BackupOutcome::Refused, .result = "result: refused: "},
        {.when = "with a state set",
         .atFirstFile = true,
         .outcome = BackupOutcome::Failed,
         .result = "result: failed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        OtherProgram other(InstanceFolder());
        bool held = false;
        const auto hold = [&] {
            if (!held)
                other.Run("BEGIN EXCLUSIVE");
            held = true;
        };
        LineHookProgress progress;
        progress.onLine = [&](const std::string& line) {
            if (!c.atFirstFile && line.rfind("instance ", 0) == 0)
                hold();
            if (held && line.rfind("error: ", 0) == 0) {
                other.Run("ROLLBACK");
                held = false;
            }
        };
        if (c.atFirstFile)
            progress.onFileStart = [&](size_t, const std::string&) { hold(); };
        const BackupResult result = Run(Script(), progress);
        if (held)
            other.Run("ROLLBACK");
        EXPECT_EQ(result.outcome, c.outcome) << result.text;
        EXPECT_TRUE(Contains(result.text, "Another program holds the instance")) << result.text;
        ASSERT_FALSE(result.log.empty());
        EXPECT_EQ(LastLogLine(result.log).rfind(c.result, 0), 0u) << ReadFileBytes(result.log);
        if (c.atFirstFile) {
            EXPECT_TRUE(Contains(result.text, "Every state was put back.")) << result.text;
        }
        EXPECT_EQ(States(), AllOnline());
    }
}

} // namespace
