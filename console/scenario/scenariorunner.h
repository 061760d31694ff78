#pragma once
// Plays a scenario on a desktop through its driver: each start opens the
// object's pages as the console does, the actions go to the window in
// front one at a time, and each check looks at what the desktop showed, the
// page in front, the files and the instance at that point of the run. The
// run stops at the first check that fails, or at a question nothing
// answers; the module's frames unwind and nothing more is sent.

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/scenario/recordingsession.h"
#include "console/scenario/scenario.h"
#include "console/scenario/scenariodriver.h"
#include "toolkit/replacementfile.h"

class SorvTablespace;

class ScenarioRunner {
public:
    // Runs a console command's words, writing what it prints to out; its status.
    using CommandRunner = std::function<int(const std::vector<std::string>& words, std::ostream& out)>;

    struct Options {
        // Put back as ${NAME} in the transcript, so that it reads the same anywhere.
        std::vector<std::pair<std::string, std::string>> variables;
        CommandRunner runCommand;
        // The folder a command's writes must lie in (ScenarioCommands), checked
        // again as each runs, and the script a page writes as well; empty: anywhere.
        std::string writesInside;
    };

    ScenarioRunner(const Scenario& scenario, ScenarioDriver& driver, RecordingSession& session, Options options);
    ~ScenarioRunner();

    // 0 when every step passed, 1 when a check or the run failed, 2 when a
    // step cannot be carried out as written; the reason goes to err as
    // FILE:LINE: ...
    int Run(std::ostream& err);

    // What the run showed and sent, one line an event, the same on every desktop.
    std::string Transcript() const;

private:
    class Failure;
    class Source;

    void Start(const ScenarioStep& step);
    void Command(const ScenarioStep& step);
    void Check(const ScenarioStep& step);
    std::optional<UserAction> NextFor(const ScenarioDriver::Waiting& waiting);
    [[noreturn]] void Fail(int line, const std::string& reason, int status = 1) const;
    // Ends the run at the line of the last action when a page was refused a write.
    void FailOnRefusedWrite() const;
    int LastLine() const { return m_scenario.lines; }
    // The run's one tablespace object, as the console keeps one for its
    // instance, so every start backup after the first shows what the one
    // before left. It starts with nothing remembered, so that a scenario
    // plays alike wherever it is played.
    SorvTablespace& BackupTablespace();

    const Scenario& m_scenario;
    ScenarioDriver& m_driver;
    RecordingSession& m_session;
    Options m_options;
    size_t m_next = 0;           // the step to take next
    int m_actionLine = 0;        // the line of the action handed last
    size_t m_messagesSeen = 0;   // messages of the transcript an earlier check has looked at
    std::optional<int> m_result; // of the last start
    std::vector<std::string> m_sent;
    std::string m_refusedWrite; // why a page's write was refused, until the run ends with it
    CReplacementFile::Guard m_previousGuard;
    std::unique_ptr<SorvTablespace> m_tablespace;
};
