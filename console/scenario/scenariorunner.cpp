/*
 * Plays a scenario's steps in order on a driver's desktop, with one cursor, m_next, moved by two
 * loops. Run takes the steps between windows. While a start is running, the driver calls back
 * through Source into NextFor, which takes checks and actions from the same list, so Run carries
 * on after whatever the open windows used up. Failures travel as Failure exceptions through the
 * module's frames, and Run turns them into a status. Each event is noted in the desktop's
 * recorder, from which Transcript builds its text.
 */
#include "console/scenario/scenariorunner.h"

#include <cctype>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "backup/sorvtablespace.h"
#include "console/scenario/scenariochecks.h"
#include "console/scenario/scenariocommands.h"
#include "console/scenario/scenariocontrols.h"
#include "console/scenario/treedrop.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"
#include "toolkit/desktop.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"

// Ends a run: a failed check or run (1) or a step that cannot be carried
// out as written (2). A desktop error, so that the frames between the
// runner's source and the runner let it pass as they let a desktop's pass.
class ScenarioRunner::Failure : public DesktopError {
public:
    // where is the whole message, file and line included, as Fail builds it, so what() can be
    // printed as it stands.
    Failure(std::string where, int status) : DesktopError(where), m_status(status) {}
    int Status() const { return m_status; }

private:
    int m_status;
};

// Hands the driver's requests on to NextFor. It lives on the stack of Start, so a driver must not
// keep it past its Run.
class ScenarioRunner::Source : public ScenarioDriver::Actions {
public:
    explicit Source(ScenarioRunner& runner) : m_runner(runner) {}
    std::optional<UserAction> Next(const ScenarioDriver::Waiting& waiting) override
    {
        return m_runner.NextFor(waiting);
    }

private:
    ScenarioRunner& m_runner;
};

namespace {

// Names a start for the transcript. A drop reads like the opening of the same object, since Start
// puts "drop: " or "start: " in front; a backup of A and B gives "backup A B".
std::string StartText(const ScenarioStart& start)
{
    switch (start.kind) {
    case ScenarioStart::Kind::Group:
        return "group " + start.name;
    case ScenarioStart::Kind::Member:
        return "member " + start.name;
    case ScenarioStart::Kind::NewGroup:
        return "new group";
    case ScenarioStart::Kind::NewMember:
        return "new member" + (start.group ? " in group " + *start.group : std::string());
    case ScenarioStart::Kind::Backup: {
        std::string text = "backup";
        for (const std::string& name : start.names)
            text += " " + name;
        return text;
    }
    case ScenarioStart::Kind::DropGroup:
        return "group " + start.name;
    case ScenarioStart::Kind::DropMember:
        return "member " + start.name;
    }
    return "?";
}

// A line of the transcript as one line, whatever the texts in it hold.
std::string OneLine(const std::string& text)
{
    std::string line;
    for (const char ch : text) {
        if (ch == '\n')
            line += "\\n";
        else if (ch == '\r')
            line += "\\r";
        else if (ch == '\t')
            line += "\\t";
        else
            line += ch;
    }
    return line;
}

// In one pass into a new text: replacing in place would move the rest of
// the text at each occurrence, and a long typed text may hold many.
void ReplaceAll(std::string& text, const std::string& value, const std::string& name)
{
    // An empty value is found at every position without moving from forward, so the loop below
    // would never end.
    if (value.empty())
        return;
    std::string replaced;
    size_t from = 0;
    for (size_t at = text.find(value); at != std::string::npos; at = text.find(value, from)) {
        replaced.append(text, from, at - from).append(name);
        from = at + value.size();
    }
    // As value is not empty, from is still 0 only when nothing was found, and text can stay as it
    // is.
    if (from == 0)
        return;
    // The rest after the last occurrence. With value "/t" and name "${D}", "/t/a /t/b" moves from
    // to 2 and then 7, and the "/b" left over is added here.
    replaced.append(text, from);
    text.swap(replaced);
}

bool IsNew(const ScenarioStart& start)
{
    return start.kind == ScenarioStart::Kind::NewGroup || start.kind == ScenarioStart::Kind::NewMember;
}

// Opens an existing object, or a new one (prepared for the group chosen,
// when one is), in the console's property sheet; the sheet's result.
int RunObjectPages(KelSessObject& object, const ScenarioStart& start, CoMazSes& session, const std::string& what,
                   const std::function<void()>& chooseGroup = {})
{
    // A new object is initialized with an empty name and the create flag, an existing one with its
    // name and no flag.
    const bool fresh = IsNew(start);
    const KelResult initialized = object.Init(DruString(fresh ? std::string() : start.name), &session,
                                              fresh ? unsigned{KelObject::kelInitCreate} : 0u);
    if (initialized.Failed())
        throw std::runtime_error(
            (fresh ? "The new " + what + " cannot be made" : "The " + what + " " + start.name + " cannot be opened") +
            ": " + initialized.GetText().str());
    // Done after Init has succeeded and before the sheet is built, so that the group is already
    // set on the object when its pages open.
    if (start.group && chooseGroup)
        chooseGroup();
    // what is written in lower case for use inside messages, so the first letter is raised for the
    // title: "redo log group 3" becomes "Redo log group 3".
    const std::string caption = fresh ? "New " + what : what + " " + start.name;
    KelSessPropertySheet sheet(CString(std::string(1, static_cast<char>(std::toupper(caption[0]))) + caption.substr(1)),
                               nullptr, 0);
    return sheet.DoProperties(&object);
}

// Drops the group or member as the console's tree does; 1 when it was dropped.
int DropObject(KelSessObject& object, const ScenarioStart& start, CoMazSes& session, const std::string& what)
{
    const KelResult initialized = object.Init(DruString(start.name), &session, 0);
    if (initialized.Failed())
        throw std::runtime_error("The " + what + " " + start.name +
                                 " cannot be opened: " + initialized.GetText().str());
    // A drop that fails or is answered with No is a result of 0 that a check can look at, not a
    // failure of the run; only an object that cannot be opened throws.
    return DropAsTheTreeDoes(object) ? 1 : 0;
}

} // namespace

ScenarioRunner::ScenarioRunner(const Scenario& scenario, ScenarioDriver& driver, RecordingSession& session,
                               Options options)
    : m_scenario(scenario), m_driver(driver), m_session(session), m_options(std::move(options))
{
    // An empty refusal means the statement was accepted. Only accepted statements enter m_sent,
    // which the checks are given; a refused one is just noted. The callback holds this, so the
    // destructor has to take it off the session.
    m_session.onStatement = [this](const std::string& statement, const std::string& refusal) {
        if (refusal.empty()) {
            m_sent.push_back(statement);
            m_driver.Desktop().Recorder().Note("sent: " + statement);
        } else {
            m_driver.Desktop().Recorder().Note("refused: " + statement + " (" + refusal + ")");
        }
    };
    if (!m_options.writesInside.empty()) {
        // The refusal goes back to whoever is writing, not to the runner, so its text is also kept
        // in m_refusedWrite for FailOnRefusedWrite to find later. The guard replaced here is kept
        // to be put back by the destructor.
        m_previousGuard = CReplacementFile::SetGuard([this](const std::string& path) {
            if (ScenarioCommands::LiesInside(path, m_options.writesInside))
                return std::string();
            m_refusedWrite = ScenarioCommands::OutsideText("the file", path);
            return m_refusedWrite;
        });
    }
}

// Made at the first backup, so a scenario without one never builds it.
SorvTablespace& ScenarioRunner::BackupTablespace()
{
    if (!m_tablespace)
        m_tablespace = std::make_unique<SorvTablespace>();
    return *m_tablespace;
}

// Takes back both callbacks, which hold this and would outlive the runner. The condition matches
// the constructor's: without a folder no guard was set, and there is none to put back.
ScenarioRunner::~ScenarioRunner()
{
    if (!m_options.writesInside.empty())
        CReplacementFile::SetGuard(std::move(m_previousGuard));
    m_session.onStatement = {};
}

void ScenarioRunner::FailOnRefusedWrite() const
{
    // Relies on m_actionLine being up to date: Start, NextFor and Command set it before a write
    // they lead to can be reported here.
    if (!m_refusedWrite.empty())
        Fail(m_actionLine, m_refusedWrite, 2);
}

void ScenarioRunner::Fail(int line, const std::string& reason, int status) const
{
    throw Failure(m_scenario.file + ":" + std::to_string(line) + ": " + reason, status);
}

int ScenarioRunner::Run(std::ostream& err)
{
    try {
        while (m_next < m_scenario.steps.size()) {
            // The cursor moves on before the step runs: NextFor must find the step after the
            // start, and the last catch below finds the line of the step taken last at m_next - 1.
            const ScenarioStep& step = m_scenario.steps[m_next++];
            switch (step.kind) {
            case ScenarioStep::Kind::Start:
                Start(step);
                break;
            case ScenarioStep::Kind::Command:
                Command(step);
                break;
            case ScenarioStep::Kind::Check:
                Check(step);
                break;
            case ScenarioStep::Kind::Action:
                // NextFor takes the actions meant for an open window, so one that gets here has no
                // window. Fail does not return, so no break is needed.
                Fail(step.line, "nothing is open to take the action: " + step.source);
            }
        }
        return 0;
    } catch (const Failure& failure) {
        // Noted as well as printed, so that the transcript also tells why the run stopped.
        m_driver.Desktop().Recorder().Note(CString("stopped: ") + failure.what());
        err << failure.what() << '\n';
        return failure.Status();
    } catch (...) {
        // Any other failure of a step ends the run there, as a failed run.
        const int line = m_next > 0 ? m_scenario.steps[m_next - 1].line : LastLine();
        const std::string text = m_scenario.file + ":" + std::to_string(line) + ": " + CurrentFailureText();
        m_driver.Desktop().Recorder().Note(CString("stopped: " + text));
        err << text << '\n';
        return 1;
    }
}

void ScenarioRunner::Start(const ScenarioStep& step)
{
    const ScenarioStart& start = step.start;
    m_driver.Desktop().Recorder().Note((start.IsDrop() ? "drop: " : "start: ") + StartText(start));
    // Until a first action is handed out, a failure is reported at the start's own line.
    m_actionLine = step.line;
    // Cleared so that a check made while this start's windows are open does not see the result of
    // the start before.
    m_result.reset();
    int result = 0;
    // Called by the driver, perhaps with modal windows open inside it. result is captured by
    // reference and is read only once the driver's Run has returned.
    const auto run = [&] {
        switch (start.kind) {
        case ScenarioStart::Kind::Group:
        case ScenarioStart::Kind::NewGroup: {
            SorvRedoLogGroup group;
            result = RunObjectPages(group, start, m_session, "redo log group");
            break;
        }
        case ScenarioStart::Kind::Member:
        case ScenarioStart::Kind::NewMember: {
            SorvRedoLogMember member;
            // RunObjectPages calls this only when start.group is set, which the dereference inside
            // relies on.
            result = RunObjectPages(member, start, m_session, "redo log member", [&] {
                // As the console's tree does when a member is added to the group chosen in it.
                member.SetGroup(static_cast<unsigned>(std::stoul(*start.group)));
                member.SetLogGroupSelected(1);
            });
            break;
        }
        case ScenarioStart::Kind::Backup: {
            SorvTablespace& tablespace = BackupTablespace();
            const KelResult initialized = tablespace.Init(DruString(start.name), &m_session, 0);
            if (initialized.Failed())
                throw std::runtime_error("The tablespace " + start.name +
                                         " cannot be opened: " + initialized.GetText().str());
            // The tablespaces chosen in the console's tree, as the host keeps them.
            tablespace.GetTsBackupList()->RemoveAll();
            // The one tablespace object serves every backup of the run, so its list has to be
            // emptied first: after "backup A B", a later "backup C" would otherwise hold all
            // three.
            for (const std::string& name : start.names)
                tablespace.GetTsBackupList()->AddTail(DruString(name));
            result = tablespace.Backup();
            break;
        }
        case ScenarioStart::Kind::DropGroup: {
            SorvRedoLogGroup group;
            result = DropObject(group, start, m_session, "redo log group");
            break;
        }
        case ScenarioStart::Kind::DropMember: {
            SorvRedoLogMember member;
            result = DropObject(member, start, m_session, "redo log member");
            break;
        }
        }
    };
    Source source(*this);
    try {
        m_driver.Run(run, source);
    } catch (const Failure&) {
        // Must come before the DesktopError handler, as Failure derives from it: caught there, a
        // status of 2 would turn into 1 and the message would get a second file and line in front.
        throw;
    } catch (const DesktopError& e) {
        Fail(m_actionLine, e.what());
    } catch (const std::runtime_error& e) {
        // An object that cannot be opened throws this before any window is up, so the start's line
        // is the one to name.
        Fail(step.line, e.what());
    } catch (...) {
        // A failure the module let through: the run ends with it, at the line it followed.
        Fail(m_actionLine, CurrentFailureText());
    }
    // A write refused after the last action is followed by no further NextFor, so it is looked for
    // here, before a result is recorded.
    FailOnRefusedWrite();
    m_result = result;
    m_driver.Desktop().Recorder().Note("result: " + std::to_string(result));
}

std::optional<UserAction> ScenarioRunner::NextFor(const ScenarioDriver::Waiting& waiting)
{
    // The page says it could not write; the run says why, at the action that asked for it.
    FailOnRefusedWrite();
    using Kind = ScenarioDriver::Waiting::Kind;
    // Only chooses the wording of the failures below: a message or file dialog goes unanswered, a
    // sheet stays open.
    const bool question = waiting.kind != Kind::Sheet;
    // Only a check goes round again; every other step is returned as an action or ends the run.
    for (;;) {
        if (m_next >= m_scenario.steps.size())
            Fail(LastLine(), (question ? "nothing answers: " : "nothing closes the sheet: ") + waiting.text);
        const ScenarioStep& step = m_scenario.steps[m_next];
        // Checks written between actions run here, with the window still open, so they see the
        // page as the action before left it.
        if (step.kind == ScenarioStep::Kind::Check) {
            ++m_next;
            Check(step);
            continue;
        }
        // A start or command cannot run under an open window, so reaching one means the scenario
        // has left this window unfinished.
        if (step.kind != ScenarioStep::Kind::Action)
            Fail(step.line, (question ? "nothing answers: " : "the sheet is still open: ") + waiting.text);
        const UserAction::Type type = step.action.action.type;
        const bool answers = type == UserAction::Type::Answer;
        const bool picks = type == UserAction::Type::PickFile || type == UserAction::Type::CancelFile;
        // A message takes only Answer, a file dialog only PickFile or CancelFile. The test after
        // this one is the reverse: a sheet takes none of the three.
        if ((waiting.kind == Kind::Message && !answers) || (waiting.kind == Kind::FileDialog && !picks))
            Fail(step.line, "nothing answers: " + waiting.text);
        if (waiting.kind == Kind::Sheet && (answers || picks))
            Fail(step.line, "no question or file dialog is open to take: " + step.action.action.Describe());
        ++m_next;
        // From here on, whatever goes wrong in the module is put down to this action.
        m_actionLine = step.line;
        // A resolved action needs no page. Any other names its control in words, which can be
        // looked up only on the page in front, and only now that it is up.
        if (step.action.IsResolved())
            return step.action.action;
        CWnd* front = m_driver.Front();
        if (!front)
            Fail(step.line, "no page is in front to take: " + step.source, 2);
        try {
            return ScenarioControls::Resolve(step.action, ScenarioControls::KindsFor(type), *front);
        } catch (const std::invalid_argument& e) {
            // The page lacks what the line names, so the step cannot be carried out as written:
            // status 2 rather than the 1 of a failed check.
            Fail(step.line, e.what(), 2);
        }
    }
}

void ScenarioRunner::Check(const ScenarioStep& step)
{
    // Front may be null here, as for a check between two starts, and m_result is empty until a
    // start has finished.
    CheckContext context{
        m_driver.Desktop().Recorder(), m_driver.Front(), m_session.Instance(), m_result, m_sent, m_messagesSeen};
    std::optional<std::string> mismatch;
    try {
        mismatch = Mismatch(step.check, context);
    } catch (const std::invalid_argument& e) {
        // A check that cannot be made ends with 2; one that was made and did not hold ends with 1
        // below.
        Fail(step.line, e.what(), 2);
    }
    if (mismatch)
        Fail(step.line, *mismatch);
}

void ScenarioRunner::Command(const ScenarioStep& step)
{
    std::string words;
    for (const std::string& word : step.command)
        words += (words.empty() ? "" : " ") + word;
    DesktopTranscript& transcript = m_driver.Desktop().Recorder();
    // Noted before the refusals, so that the transcript shows which command was turned down.
    transcript.Note("command: " + words);
    if (!m_options.runCommand)
        Fail(step.line, "this player runs no console commands", 2);
    // The files may have changed since the scenario was read: an earlier line wrote the script this one runs.
    if (const std::string refusal =
            ScenarioCommands::Refusal(step.command, m_options.writesInside, ScenarioCommands::When::Running);
        !refusal.empty())
        Fail(step.line, refusal, 2);
    // Output is collected whole and noted once the command has ended, each line indented by two
    // spaces under its command.
    std::ostringstream out;
    const int status = m_options.runCommand(step.command, out);
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        transcript.Note("  " + line);
    // Set so that a refused write is reported at this command and not at an earlier action. It is
    // looked for before the status, as its reason says more than a bare status.
    m_actionLine = step.line;
    FailOnRefusedWrite();
    // Expecting 0 and getting 3 reads "the command failed (status 3)"; expecting 2 and getting 0
    // falls to the next test, which names both.
    if (status != step.commandStatus && step.commandStatus == 0)
        Fail(step.line, "the command failed (status " + std::to_string(status) + ")");
    if (status != step.commandStatus)
        Fail(step.line, "the command ended with status " + std::to_string(status) + ", not the " +
                            std::to_string(step.commandStatus) + " the line expects");
}

std::string ScenarioRunner::Transcript() const
{
    std::string text;
    for (const TranscriptEntry& entry : m_driver.Desktop().Recorder().Entries())
        text += OneLine(DesktopTranscript::LineOf(entry)) + '\n';
    // Longest values first, so that a variable inside another is put back whole.
    auto variables = m_options.variables;
    // Sorts a copy by length. With A as /data and B as /data/x, B goes first, so "/data/x/f"
    // becomes "${B}/f" and not "${A}/x/f".
    std::sort(variables.begin(), variables.end(),
              [](const auto& a, const auto& b) { return a.second.size() > b.second.size(); });
    for (const auto& [name, value] : variables)
        ReplaceAll(text, value, "${" + name + "}");
    return text;
}
