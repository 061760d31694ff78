// The console's backup command: the module's tablespace backup wizard,
// walked page by page on a headless desktop with the actions a person
// would take, chosen from the command's options.

#include <memory>
#include <optional>
#include <ostream>
#include <set>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "console/console.h"
#include "toolkit/controls.h"
#include "toolkit/headless_desktop.h"

using namespace sorvtsw;

namespace {

using Button = CPropertySheet::Button;

// Answers every message with OK and the replace question as the command
// says (No when it says nothing, so that no file is replaced unasked).
class BackupDesktop : public HeadlessDesktop {
public:
    explicit BackupDesktop(std::optional<int> replace) : m_replace(replace) {}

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

    // Page 2 lists the instance's tablespaces in this order; each name is
    // chosen by its place in the list as it stands when it is chosen.
    CoMazSes& session = Session();
    CListBox available;
    {
        LumDataSet* rows = nullptr;
        session.DoDataSQLAction("NavTablespaces", rows, nullptr, nullptr);
        const std::unique_ptr<LumDataSet> owned(rows);
        for (int row = 0; owned && row < owned->NumRows(); ++row)
            available.AddString(owned->GetItem(row, 0));
    }
    std::vector<int> places;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        // Names are told apart by letter case; another spelling is taken
        // only when it fits one tablespace alone.
        int place = LB_ERR;
        std::vector<int> alike;
        for (int i = 0; i < available.GetCount(); ++i) {
            const CString listed = available.GetTextString(i);
            if (listed == name.c_str())
                place = i;
            else if (listed.CompareNoCase(CString(name)) == 0)
                alike.push_back(i);
        }
        if (place == LB_ERR && alike.size() == 1)
            place = alike.front();
        if (place == LB_ERR && alike.size() > 1)
            return Fail(
                "The name " + name +
                " fits several tablespaces that differ only in letter case; give it as the instance spells it.");
        if (place == LB_ERR) {
            std::string listed;
            for (int i = 0; i < available.GetCount(); ++i)
                listed += (i ? ", " : "") + available.GetTextString(i).str();
            const bool chosenBefore = seen.count(name) != 0;
            return Fail(chosenBefore ? "The tablespace " + name + " is named twice."
                                     : "The instance has no tablespace " + name + ". Its tablespaces are: " +
                                           (listed.empty() ? std::string("none") : listed) + ".");
        }
        // The wizard's chosen list holds a name once, ignoring letter case.
        const CString chosen = available.GetTextString(place);
        for (const std::string& earlier : seen) {
            if (chosen.CompareNoCase(CString(earlier)) == 0)
                return Fail("The tablespaces " + earlier + " and " + chosen.str() +
                            " differ only in letter case; the wizard backs up one of them at a time.");
        }
        seen.insert(chosen.str());
        places.push_back(place);
        available.DeleteString(static_cast<UINT>(place));
    }

    SorvTablespace tablespace;
    const KelResult initialized =
        tablespace.Init(DruString(names.empty() ? std::string() : names.front()), &session, 0);
    if (initialized.Failed())
        return Report(initialized);

    BackupDesktop desktop(replace ? std::optional<int>(*replace == "yes" ? IDYES : IDNO) : std::nullopt);
    // Page 1: the database up with its tablespaces online unless told otherwise.
    if (mode == "down")
        desktop.Queue(UserAction::ClickOn(kDatabaseDown));
    else if (mode == "up-offline")
        desktop.Queue(UserAction::ClickOn(kTablespacesOffline));
    desktop.Queue(UserAction::PressButton(Button::Next));
    // Page 2.
    for (int place : places) {
        desktop.Queue(UserAction::SelectEntry(kAvailable, place));
        desktop.Queue(UserAction::ClickOn(kAdd));
    }
    desktop.Queue(UserAction::PressButton(Button::Next));
    // Page 4: the field hands its text over when Next takes the focus.
    if (tape) {
        desktop.Queue(UserAction::ClickOn(kTape));
        desktop.Queue(UserAction::ReplaceText(kTapeEdit, CString(*tape)));
    } else if (directory) {
        desktop.Queue(UserAction::ClickOn(kDirectory));
        desktop.Queue(UserAction::ReplaceText(kDirectoryEdit, CString(*directory)));
    } else if (command) {
        desktop.Queue(UserAction::ClickOn(kCommand));
        desktop.Queue(UserAction::ReplaceText(kCommandEdit, CString(*command)));
    }
    desktop.Queue(UserAction::PressButton(Button::Next));
    // Page 5, then Finish; a refused Finish keeps the wizard open, and Cancel ends it.
    if (script)
        desktop.Queue(UserAction::ReplaceText(kScriptFile, CString(*script)));
    desktop.Queue(UserAction::PressButton(Button::Finish));
    desktop.Queue(UserAction::PressButton(Button::Cancel));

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
        if (desktop.AskedUnanswered())
            m_err << "The script file exists; give --replace yes to replace it.\n";
        return Fail("The backup wizard did not finish; no script was written.");
    }
    m_out << "Backup script: " << tablespace.m_scriptFile.str() << '\n';
    return run ? RunBackupScriptFile(tablespace.m_scriptFile.str(), false, verify) : 0;
}
