// The console's backup command: the module's tablespace backup wizard,
// walked page by page on a headless desktop with the actions a person
// would take, chosen from the command's options; the pages decide the rest.

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <utility>

#include "backup/sorvtablespace.h"
#include "backup/sorvtswids.h"
#include "console/backup_choices_file.h"
#include "console/console.h"
#include "console/name_lines.h"
#include "console/scenario/scenariocontrols.h"
#include "jobs/run_history.h"
#include "lumsql/luminstance.h"
#include "toolkit/controls.h"
#include "toolkit/headless_desktop.h"

using namespace sorvtsw;

namespace {

using Button = CPropertySheet::Button;

// How many of the tablespaces left to choose an error lists before it
// points to the listing instead: an instance may hold a hundred thousand.
constexpr int kListedInError = 20;

// Walks the wizard as a person would: its modal loop takes one action at a
// time, and a tablespace is chosen by its name in page 2's list as the page
// shows it then, so that which tablespaces can be chosen, and how, stays
// the page's own business. Every message is answered with OK, the replace
// question as the command says (No when it says nothing, so that no file is
// replaced unasked). No step walks a list: a name is found through the
// list's own index, and an Add is confirmed by the chosen list's count.
class BackupDesktop : public HeadlessDesktop {
public:
    BackupDesktop(const SorvTablespace& tablespace, LumInstance& instance, std::optional<int> replace)
        : m_tablespace(tablespace), m_instance(instance), m_replace(replace)
    {
        SetActionSource([this](const Waiting&) { return NextStep(); });
    }

    void Walk(UserAction action) { m_steps.push_back({.kind = Step::Kind::Act, .action = std::move(action)}); }
    // Finish reads each chosen tablespace's datafiles, one query after
    // another with nobody waited for: they read the dictionary as one state,
    // held until the next action is asked for or EndHeldRead.
    void Finish()
    {
        m_steps.push_back(
            {.kind = Step::Kind::Act, .action = UserAction::PressButton(Button::Finish), .readsAsOne = true});
    }
    void EndHeldRead() { m_heldRead.reset(); }
    // origin says where the name was given, for a message about it ("" or " (line 3 of FILE)").
    void Choose(std::string tablespace, std::string origin)
    {
        m_steps.push_back(
            {.kind = Step::Kind::Choose, .tablespace = std::move(tablespace), .origin = std::move(origin)});
    }
    // Every tablespace page 2 lists, but those the mode chosen on page 1 forbids.
    void ChooseAll() { m_steps.push_back({.kind = Step::Kind::ChooseAll}); }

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
    // The tablespaces ChooseAll passed over, as page 2 spells them.
    const std::vector<std::string>& LeftOut() const { return m_leftOut; }

private:
    struct Step {
        enum class Kind { Act, Choose, ChooseAll } kind;
        UserAction action = {};
        std::string tablespace = {};
        std::string origin = {};
        bool readsAsOne = false;
    };

    std::optional<UserAction> NextStep()
    {
        EndHeldRead();
        if (std::exchange(m_selected, false)) {
            m_chosenBefore = Count(kChosen);
            return UserAction::ClickOn(kAdd);
        }
        if (const std::optional<int> before = std::exchange(m_chosenBefore, std::nullopt))
            ConfirmAdded(*before);
        while (!m_steps.empty()) {
            Step& step = m_steps.front();
            if (step.kind == Step::Kind::Act) {
                UserAction action = std::move(step.action);
                if (step.readsAsOne)
                    m_heldRead = m_instance.HoldRead();
                m_steps.pop_front();
                return action;
            }
            if (step.kind == Step::Kind::Choose) {
                const Step choose = std::move(step);
                m_steps.pop_front();
                return Select(Find(choose.tablespace, choose.origin));
            }
            m_choosingAll = true;
            if (const std::optional<int> index = NextOfAll())
                return Select(*index);
            m_steps.pop_front();
        }
        return std::nullopt;
    }

    // Selects the entry of the available list; the next step adds it.
    UserAction Select(int index)
    {
        m_chosen.push_back(List(kAvailable)->GetTextString(index).str());
        m_selected = true;
        return UserAction::SelectEntry(kAvailable, index);
    }

    // The tablespace's entry in the list of those still available, as
    // spelt; else the one entry spelt otherwise.
    int Find(const std::string& name, const std::string& origin) const
    {
        const CString text(name);
        CListBox* available = List(kAvailable);
        const std::vector<int> alike = available ? available->FindEveryStringExact(text) : std::vector<int>{};
        for (const int index : alike) {
            if (available->GetTextString(index) == text)
                return index;
        }
        if (alike.size() == 1)
            return alike.front();
        if (alike.size() > 1)
            throw DesktopError("The name " + name + origin +
                               " fits several tablespaces that differ only in letter case; give it as the instance "
                               "spells it.");
        if (CListBox* chosen = List(kChosen)) {
            for (const int index : chosen->FindEveryStringExact(text)) {
                if (chosen->GetTextString(index) == text)
                    throw DesktopError("The tablespace " + name + origin + " is named twice.");
            }
        }
        throw DesktopError("The instance has no tablespace " + name + origin + ". " + Listed(available));
    }

    // The next entry of the available list that the mode allows. Those it
    // forbids stay at the top of the list, in front of the index.
    std::optional<int> NextOfAll()
    {
        CListBox* available = List(kAvailable);
        while (available && m_keptBack < available->GetCount()) {
            const DruString name(available->GetTextString(m_keptBack).str());
            if (!m_tablespace.ModeForbids(name))
                return m_keptBack;
            m_leftOut.push_back(name.str());
            ++m_keptBack;
        }
        return std::nullopt;
    }

    // An Add puts one more entry in the chosen list, unless the page pushed
    // out the one it holds of two names that differ only in letter case.
    void ConfirmAdded(int before) const
    {
        if (before < 0 || Count(kChosen) == before + 1)
            return;
        const std::string& latest = m_chosen.back();
        for (const std::string& earlier : m_chosen) {
            if (earlier != latest && CString(earlier).CompareNoCase(CString(latest)) == 0)
                throw DesktopError(
                    "The tablespaces " + earlier + " and " + latest +
                    " differ only in letter case; the wizard backs up one of them at a time." +
                    (m_choosingAll ? " Name the ones to back up with --tablespace or --tablespaces-from." : ""));
        }
        throw DesktopError("The wizard's tablespace page did not take " + latest + ".");
    }

    static std::string Listed(CListBox* available)
    {
        const int count = available ? available->GetCount() : 0;
        if (count == 0)
            return "Its tablespaces are: none.";
        std::string listed;
        for (int index = 0; index < std::min(count, kListedInError); ++index)
            listed += (listed.empty() ? "" : ", ") + available->GetTextString(index).str();
        if (count > kListedInError)
            return "Its tablespaces include " + listed + " and " + std::to_string(count - kListedInError) +
                   " more; the command tablespaces lists them all.";
        return "Its tablespaces are: " + listed + ".";
    }

    CListBox* List(int id) const
    {
        CWnd* control = Front().GetDlgItem(id);
        return control && control->IsKindOf(RUNTIME_CLASS(CListBox)) ? static_cast<CListBox*>(control) : nullptr;
    }
    int Count(int id) const
    {
        const CListBox* list = List(id);
        return list ? list->GetCount() : -1;
    }

    const SorvTablespace& m_tablespace; // what page 1 chose, for ChooseAll
    LumInstance& m_instance;
    std::unique_ptr<LumInstance::HeldRead> m_heldRead;
    std::deque<Step> m_steps;
    std::vector<std::string> m_chosen; // the entries chosen on page 2, as spelt there
    bool m_selected = false;           // an entry of the available list was just selected
    std::optional<int> m_chosenBefore; // the chosen list's count before the Add just handed
    bool m_choosingAll = false;
    int m_keptBack = 0; // the entries at the top of the available list that ChooseAll passed over
    std::vector<std::string> m_leftOut;
    std::optional<int> m_replace;
    bool m_askedUnanswered = false;
};

// The tablespaces the command names: those of --tablespace, then those of
// the file of --tablespaces-from ("-": standard input), each with where it
// was given. Empty with the problem set when the file cannot be read.
struct NamedTablespace {
    std::string name;
    std::string origin;
};

std::vector<NamedTablespace> NamedTablespaces(const std::vector<std::string>& given,
                                              const std::optional<std::string>& file, std::istream& standardInput,
                                              std::string& problem)
{
    std::vector<NamedTablespace> names;
    for (const std::string& name : given)
        names.push_back({name, ""});
    if (!file)
        return names;
    std::ifstream opened;
    if (*file != "-") {
        opened.open(*file);
        if (!opened.is_open()) {
            problem = "The file " + *file + " cannot be opened: " + std::strerror(errno) +
                      ". Give a file of tablespace names, one a line, or - for standard input.";
            return {};
        }
    }
    const std::string where = *file == "-" ? "standard input" : *file;
    const std::optional<std::vector<NameLine>> lines = ReadNameLines(*file == "-" ? standardInput : opened);
    if (!lines) {
        problem = "The tablespace names could not be read from " + where + " to its end; no script was written.";
        return {};
    }
    for (const NameLine& line : *lines)
        names.push_back({line.name, " (line " + std::to_string(line.line) + " of " + where + ")"});
    return names;
}

// What a command names in a line: at most kListedInError names, then how many more.
std::string Abridged(const std::vector<std::string>& names)
{
    std::string text;
    for (size_t at = 0; at < names.size() && at < static_cast<size_t>(kListedInError); ++at)
        text += (text.empty() ? "" : " ") + names[at];
    if (names.size() > static_cast<size_t>(kListedInError))
        text += " and " + std::to_string(names.size() - kListedInError) + " more";
    return text;
}

} // namespace

SorvTablespace& Console::BackupTablespace()
{
    if (!m_backupTablespace) {
        auto made = std::make_shared<SorvTablespace>();
        if (const std::optional<SorvBackupChoices> kept = BackupChoicesFile::Load(Instance()))
            made->TakeChoices(*kept);
        m_backupTablespace = std::move(made);
    }
    return *m_backupTablespace;
}

int Console::Backup(CommandArguments& args)
{
    const std::string mode = args.Value("mode").value_or("up-online");
    const std::vector<std::string> given = args.Values("tablespace");
    const std::optional<std::string> namesFile = args.Value("tablespaces-from");
    const bool all = args.Flag("all-tablespaces");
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
    if (all && (!given.empty() || namesFile))
        return Fail("--all-tablespaces chooses every tablespace by itself: give it without --tablespace and "
                    "--tablespaces-from.");
    if ((tape ? 1 : 0) + (directory ? 1 : 0) + (command ? 1 : 0) > 1)
        return Fail("Give one destination: --tape DEVICE, --directory FOLDER or --command COMMAND.");
    if (replace && *replace != "yes" && *replace != "no")
        return Fail("Answer --replace with yes or no.");
    std::string problem;
    const std::vector<NamedTablespace> names = NamedTablespaces(given, namesFile, m_in, problem);
    if (!problem.empty())
        return Fail(problem);

    CoMazSes& session = Session();
    SorvTablespace& tablespace = BackupTablespace();
    // The options, and the defaults of --mode and --script, decide as they
    // did before anything was remembered; the choices of the instance's last
    // backup fill in only what no option gives: the tablespaces and the
    // destination.
    SorvBackupChoices choices = tablespace.GetChoices();
    choices.databaseUp = mode != "down";
    choices.tablespacesOnline = mode != "up-offline";
    choices.scriptFile.clear();
    const bool namesGiven = all || !names.empty();
    if (namesGiven)
        choices.tablespaces.clear();
    else if (!choices.tablespaces.empty())
        m_out << "Tablespaces as chosen before: " << Abridged(choices.tablespaces) << '\n';
    using Destination = SorvBackupChoices::Destination;
    if (tape) {
        choices.destination = Destination::Tape;
        choices.tapeDevice = *tape;
    } else if (directory) {
        choices.destination = Destination::Directory;
        choices.directory = *directory;
    } else if (command) {
        choices.destination = Destination::Command;
        choices.command = *command;
    } else {
        const std::string& kept = choices.destination == Destination::Tape      ? choices.tapeDevice
                                  : choices.destination == Destination::Command ? choices.command
                                                                                : choices.directory;
        if (!kept.empty())
            m_out << "Destination as chosen before: " << kept << '\n';
    }
    tablespace.TakeChoices(choices);
    tablespace.GetTsBackupList()->RemoveAll();
    const KelResult initialized =
        tablespace.Init(DruString(names.empty() ? std::string() : names.front().name), &session, 0);
    if (initialized.Failed())
        return Report(initialized);

    BackupDesktop desktop(tablespace, Instance(),
                          replace ? std::optional<int>(*replace == "yes" ? IDYES : IDNO) : std::nullopt);
    // Page 1: the database up with its tablespaces online unless told otherwise.
    if (mode == "down")
        desktop.Walk(UserAction::ClickOn(kDatabaseDown));
    else if (mode == "up-offline")
        desktop.Walk(UserAction::ClickOn(kTablespacesOffline));
    desktop.Walk(UserAction::PressButton(Button::Next));
    // Page 2: each tablespace chosen by its name in the list as the page shows it.
    if (all)
        desktop.ChooseAll();
    for (const NamedTablespace& name : names)
        desktop.Choose(name.name, name.origin);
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
    desktop.Finish();
    desktop.Walk(UserAction::PressButton(Button::Cancel));

    int finished = 0;
    {
        ScopedDesktop installed(desktop);
        try {
            finished = tablespace.Backup();
            desktop.EndHeldRead();
        } catch (const DesktopError& e) {
            problem = e.what();
        }
    }
    if (!desktop.LeftOut().empty()) {
        m_out << "Left out, as the mode " << mode << " cannot back them up:";
        for (const std::string& name : desktop.LeftOut())
            m_out << ' ' << name;
        m_out << '\n';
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
    BackupChoicesFile::Save(Instance(), tablespace.GetChoices());
    m_out << "Backup script: " << tablespace.m_scriptFile.str() << '\n';
    return run ? RunBackupScriptFile(tablespace.m_scriptFile.str(), false, verify, RunTrigger::CommandLine) : 0;
}
