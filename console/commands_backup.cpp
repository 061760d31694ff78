// The console's backup command: the module's tablespace backup wizard,
// walked page by page on a headless desktop with the actions a person
// would take, chosen from the command's options; the pages decide the rest.

#include <algorithm>
#include <deque>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "console/console.h"
#include "console/scenario/scenariocontrols.h"
#include "jobs/run_history.h"
#include "toolkit/headless_desktop.h"

using namespace sorvtsw;

namespace {

using Button = CPropertySheet::Button;

// Walks the wizard as a person would: its modal loop takes one action at a
// time, and a tablespace is chosen by its name in page 2's list as the page
// shows it then, so that which tablespaces can be chosen, and how, stays
// the page's own business. Every message is answered with OK, the replace
// question as the command says (No when it says nothing, so that no file is
// replaced unasked).
class BackupDesktop : public HeadlessDesktop {
public:
    explicit BackupDesktop(std::optional<int> replace) : m_replace(replace)
    {
        SetActionSource([this](const Waiting&) { return NextStep(); });
    }

    void Walk(UserAction action) { m_steps.push_back({std::move(action), std::nullopt, false}); }
    void Choose(const std::string& tablespace) { m_steps.push_back({{}, tablespace, false}); }

    int MessageBox(const CString& text, unsigned style) override
    {
        int answer = IDOK;
        if (MessageBoxOffers(style, IDYES)) {
            answer = m_replace.value_or(IDNO);
            m_askedUnanswered = m_askedUnanswered || !m_replace;
        }
        Record({TranscriptEntry::Kind::Message, text, style, answer});
        return answer;
    }

    bool AskedUnanswered() const { return m_askedUnanswered; }

private:
    struct Step {
        UserAction action;
        std::optional<std::string> tablespace;
        bool adds; // page 2's Add for a tablespace just selected
    };

    std::optional<UserAction> NextStep()
    {
        if (std::exchange(m_added, false))
            ConfirmChosen();
        if (m_steps.empty())
            return std::nullopt;
        Step step = std::move(m_steps.front());
        m_steps.pop_front();
        if (!step.tablespace) {
            m_added = step.adds;
            return step.action;
        }
        m_steps.push_front({UserAction::ClickOn(kAdd), std::nullopt, true});
        return Select(*step.tablespace);
    }

    // The tablespace's entry in the list of those still available, found by
    // its text as a scenario finds an entry; else the one entry spelt otherwise.
    UserAction Select(const std::string& name)
    {
        const WrittenAction written{UserAction::SelectEntry(kAvailable, 0), std::nullopt, CString(name)};
        try {
            const UserAction action =
                ScenarioControls::Resolve(written, ScenarioControls::KindsFor(written.action.type), Front());
            m_chosen.push_back(name);
            return action;
        } catch (const std::invalid_argument&) {
            // Not there as spelt: another spelling may fit one tablespace alone.
        }
        const std::vector<std::string> available = Entries(kAvailable);
        std::vector<int> alike;
        for (size_t i = 0; i < available.size(); ++i) {
            if (CString(available[i]).CompareNoCase(CString(name)) == 0)
                alike.push_back(static_cast<int>(i));
        }
        if (alike.size() > 1)
            throw DesktopError("The name " + name +
                               " fits several tablespaces that differ only in letter case; give it as the instance "
                               "spells it.");
        if (alike.empty()) {
            const std::vector<std::string> chosen = Entries(kChosen);
            if (std::find(chosen.begin(), chosen.end(), name) != chosen.end())
                throw DesktopError("The tablespace " + name + " is named twice.");
            std::string listed;
            for (const std::string& entry : available)
                listed += (listed.empty() ? "" : ", ") + entry;
            throw DesktopError("The instance has no tablespace " + name +
                               ". Its tablespaces are: " + (listed.empty() ? std::string("none") : listed) + ".");
        }
        m_chosen.push_back(available[static_cast<size_t>(alike.front())]);
        return UserAction::SelectEntry(kAvailable, alike.front());
    }

    // Every tablespace chosen so far is still in the chosen list: the page
    // holds one of two names that differ only in letter case at a time. A
    // set keeps this linear in the list, as the walk runs it after each Add.
    void ConfirmChosen()
    {
        const std::vector<std::string> entries = Entries(kChosen);
        const std::unordered_set<std::string_view> chosen(entries.begin(), entries.end());
        for (const std::string& earlier : m_chosen) {
            if (!chosen.contains(earlier))
                throw DesktopError("The tablespaces " + earlier + " and " + m_chosen.back() +
                                   " differ only in letter case; the wizard backs up one of them at a time.");
        }
    }

    std::vector<std::string> Entries(int list) const
    {
        CWnd* control = Front().GetDlgItem(list);
        return control ? ScenarioControls::EntriesOf(*control) : std::vector<std::string>{};
    }

    std::deque<Step> m_steps;
    std::vector<std::string> m_chosen; // the entries chosen on page 2, as spelt there
    bool m_added = false;              // the last action handed was page 2's Add
    std::optional<int> m_replace;
    bool m_askedUnanswered = false;
};

} // namespace

int Console::Backup(CommandArguments& args)
{
    const std::string mode = args.Value("mode").value_or("up-online");
    const std::vector<std::string> names = args.Values("tablespace");
    const std::optional<std::string> tape = args.Value("tape");
    const std::optional<std::string> directory = args.Value("directory");
    const std::optional<std::string> command = args.Value("command");
    const std::optional<std::string> script = args.Value("script");
    const std::optional<std::string> replace = args.Value("replace");
    const bool run = args.Flag("run");
    const bool verify = args.Flag("verify");
    if (const int bad = CheckArguments(args))
        return bad;
    if (mode != "up-online" && mode != "up-offline" && mode != "down")
        return Fail("The mode " + mode + " is not a backup mode: give up-online, up-offline or down.");
    if ((tape ? 1 : 0) + (directory ? 1 : 0) + (command ? 1 : 0) > 1)
        return Fail("Give one destination: --tape DEVICE, --directory FOLDER or --command COMMAND.");
    if (replace && *replace != "yes" && *replace != "no")
        return Fail("Answer --replace with yes or no.");

    CoMazSes& session = Session();
    SorvTablespace tablespace;
    const KelResult initialized =
        tablespace.Init(DruString(names.empty() ? std::string() : names.front()), &session, 0);
    if (initialized.Failed())
        return Report(initialized);

    BackupDesktop desktop(replace ? std::optional<int>(*replace == "yes" ? IDYES : IDNO) : std::nullopt);
    // Page 1: the database up with its tablespaces online unless told otherwise.
    if (mode == "down")
        desktop.Walk(UserAction::ClickOn(kDatabaseDown));
    else if (mode == "up-offline")
        desktop.Walk(UserAction::ClickOn(kTablespacesOffline));
    desktop.Walk(UserAction::PressButton(Button::Next));
    // Page 2: each tablespace chosen by its name in the list as the page shows it.
    for (const std::string& name : names)
        desktop.Choose(name);
    desktop.Walk(UserAction::PressButton(Button::Next));
    // Page 4: the field hands its text over when Next takes the focus.
    if (tape) {
        desktop.Walk(UserAction::ClickOn(kTape));
        desktop.Walk(UserAction::ReplaceText(kTapeEdit, CString(*tape)));
    } else if (directory) {
        desktop.Walk(UserAction::ClickOn(kDirectory));
        desktop.Walk(UserAction::ReplaceText(kDirectoryEdit, CString(*directory)));
    } else if (command) {
        desktop.Walk(UserAction::ClickOn(kCommand));
        desktop.Walk(UserAction::ReplaceText(kCommandEdit, CString(*command)));
    }
    desktop.Walk(UserAction::PressButton(Button::Next));
    // Page 5, then Finish; a refused Finish keeps the wizard open, and Cancel ends it.
    if (script)
        desktop.Walk(UserAction::ReplaceText(kScriptFile, CString(*script)));
    desktop.Walk(UserAction::PressButton(Button::Finish));
    desktop.Walk(UserAction::PressButton(Button::Cancel));

    int finished = 0;
    std::string problem;
    {
        ScopedDesktop installed(desktop);
        try {
            finished = tablespace.Backup();
        } catch (const DesktopError& e) {
            problem = e.what();
        }
    }
    for (const TranscriptEntry& message : desktop.Messages()) {
        m_out << message.text.str();
        if (MessageBoxOffers(message.style, IDYES))
            m_out << (message.answer == IDYES ? " yes" : " no");
        m_out << '\n';
    }
    if (!problem.empty())
        return Fail(problem);
    if (!finished) {
        // The wizard checks every page's template before it shows one; the trace said which failed.
        if (desktop.EntriesOf(TranscriptEntry::Kind::PageShown).empty())
            return Fail("The backup wizard could not be shown: its dialog templates in the installation are "
                        "missing or damaged (the trace names them). Reinstall the console; no script was written.");
        if (desktop.AskedUnanswered())
            m_err << "The script file exists; give --replace yes to replace it.\n";
        return Fail("The backup wizard did not finish; no script was written.");
    }
    m_out << "Backup script: " << tablespace.m_scriptFile.str() << '\n';
    return run ? RunBackupScriptFile(tablespace.m_scriptFile.str(), false, verify, RunTrigger::CommandLine) : 0;
}
