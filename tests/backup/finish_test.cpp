// Page 5 and the finish sequence: every check in its order, and the mends
// that keep a backup from being written wrong.

#include <filesystem>

#include "backup/backup_fixture.h"
#include "bdf/backupdefinition.h"

namespace {

using Button = CPropertySheet::Button;
using Mode = WizardChoices::Mode;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Walks the wizard to page 5, presses Finish and examines what the sequence left behind: messages,
// journal keys, the fields of the tablespace object and the script on disk. Together the tests fix
// an order: the states are derived, then come the check for chosen tablespaces, the datafile
// queries, the destination, the values and the script name, whose existing file is replaced only
// after a question. A refusal leaves no new script. Finish takes its answers in advance, so their
// number has to match the messages expected, and tests with several cases open a fresh wizard for
// each.
class FinishTest : public BackupTest {
protected:
    // Keys the finish sequence sent, in order.
    Names KeysSince(size_t first) const
    {
        const Names keys = JournalKeys();
        return Names(keys.begin() + static_cast<long>(std::min(first, keys.size())), keys.end());
    }
};

TEST_F(FinishTest, NoTablespaceIsReportedFirstAndBeforeAnyQuery)
{
    // Tablespaces, destination and script name are all missing, so the single message 3000 proves
    // which of the three is checked first.
    WizardChoices choices = Choices({});
    choices.destination = "";
    choices.script = "";
    WalkToLastPage(choices);
    // Drops whatever the walk through the pages sent, so that an empty journal afterwards speaks
    // for Finish alone.
    session.ClearJournal();
    EXPECT_FALSE(Finish());
    EXPECT_EQ(MessagesShown(), (Names{Message(3000)}));
    EXPECT_EQ(desktop.Messages()[0].style, 0u);
    EXPECT_TRUE(session.GetJournal().empty());
    EXPECT_EQ(tablespace.m_dbState, "UP") << "the states are derived before any check";
    EXPECT_EQ(tablespace.m_tsState, "ONLINE");
    EXPECT_EQ(PageId(), bk::kPage5);
}

TEST_F(FinishTest, AMissingDestinationIsReportedAfterTheDatafileQuery)
{
    struct Case {
        int destType;
        const char* text;
        unsigned message;
    };
    // The last two commands are not empty, but neither holds the exact placeholder %s: a capital S
    // or a blank after the percent sign does not count. They are refused with 3004, just like an
    // empty command.
    const Case cases[] = {
        {0, "", 3002}, {1, "", 3003}, {2, "", 3004}, {2, "copy %S /save", 3004}, {2, "copy % s /save", 3004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.destType) + " \"" + c.text + "\"");
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"});
        choices.destType = c.destType;
        choices.destination = c.text;
        OpenFreshWizard();
        WalkToLastPage(choices);
        session.ClearJournal();
        EXPECT_FALSE(Finish());
        EXPECT_EQ(MessagesShown(), (Names{Message(c.message)}));
        // One tablespace is chosen, so one NavDatafiles key is expected. Its presence shows that
        // the datafiles were read before the destination was found missing.
        EXPECT_EQ(JournalKeys(), (Names{"NavDatafiles"}));
        EXPECT_FALSE(fs::exists(*choices.script));
        EXPECT_EQ(PageId(), bk::kPage5);
    }
}

TEST_F(FinishTest, AnEmptyScriptNameIsReportedAfterTheDestination)
{
    WizardChoices choices = Choices({"USERS"});
    choices.script = "";
    WalkToLastPage(choices);
    EXPECT_FALSE(Finish());
    EXPECT_EQ(MessagesShown(), (Names{Message(3005)}));
    // Destination and copy procedure are already set when 3005 appears, which places the check of
    // the script name after them.
    EXPECT_EQ(tablespace.m_destination, "/backup");
    EXPECT_EQ(tablespace.m_copyProc, "CopyFilesToDirectory");
}

TEST_F(FinishTest, ModesGiveTheirStatesAndTheSystemRule)
{
    struct Case {
        const char* what;
        Mode mode;
        Names tablespaces;
        bool written;
        const char* dbState;
        const char* tsState;
    };
    // SYSTEM is refused only when the database is up and the tablespaces go offline. With the
    // database down the state is OFFLINE too, although the page still has online checked, and
    // there SYSTEM is accepted.
    const Case cases[] = {
        {"up, online, with SYSTEM", Mode::UpOnline, {"USERS", "SYSTEM"}, true, "UP", "ONLINE"},
        {"up, offline, without SYSTEM", Mode::UpOffline, {"USERS", "TOOLS"}, true, "UP", "OFFLINE"},
        {"up, offline, with SYSTEM", Mode::UpOffline, {"USERS", "SYSTEM"}, false, "UP", "OFFLINE"},
        {"down, online still checked, with SYSTEM", Mode::Down, {"SYSTEM"}, true, "DOWN", "OFFLINE"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ClearTranscript();
        // A new name for each case, mode1.bdf to mode4.bdf, keeps the question about an existing
        // file out of the expected messages.
        WizardChoices choices = Choices(c.tablespaces, "mode" + std::to_string(++run) + ".bdf");
        choices.mode = c.mode;
        OpenFreshWizard();
        WalkToLastPage(choices);
        EXPECT_EQ(Finish(), c.written);
        EXPECT_EQ(MessagesShown(), (Names{Message(c.written ? 6000 : 3008)}));
        EXPECT_EQ(tablespace.m_dbState, c.dbState);
        EXPECT_EQ(tablespace.m_tsState, c.tsState);
        ASSERT_EQ(fs::exists(*choices.script), c.written);
        if (c.written) {
            const BackupDefinition script = ReadBackupScript(ReadFileBytes(*choices.script));
            // The string_view makes this a comparison of text; two const char pointers compared
            // with == would compare addresses.
            EXPECT_EQ(script.databaseUp, std::string_view(c.dbState) == "UP");
            EXPECT_EQ(script.tablespacesOnline, std::string_view(c.tsState) == "ONLINE");
        }
    }
}

TEST_F(FinishTest, TheScriptNameIsCompletedInTheStateOnly)
{
    struct Case {
        const char* typed;
        const char* completed;
    };
    // Only the exact lower-case ending counts. "backup.BDF" and "backup.bdf.old" do not end in
    // .bdf and get it added, while ".bdf" is nothing but the ending and stays as it is.
    const Case cases[] = {
        {"backup", "backup.bdf"},
        {"backup.BDF", "backup.BDF.bdf"},
        {"backup.bdf.old", "backup.bdf.old.bdf"},
        {".bdf", ".bdf"},
        {"bd", "bd.bdf"},
        {"backup.bdf", "backup.bdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        OpenFreshWizard();
        WalkToLastPage(Choices({"TOOLS"}, c.typed));
        EXPECT_TRUE(Finish());
        EXPECT_EQ(tablespace.m_scriptFile, ScriptPath(c.completed).c_str());
        EXPECT_EQ(Page().GetDlgItem(bk::kScriptFile)->GetWindowTextString(), ScriptPath(c.typed).c_str());
        EXPECT_TRUE(fs::exists(ScriptPath(c.completed)));
        // "backup" and "backup.bdf" end up as the same file, so without the removal the last case
        // would be asked about replacing it.
        fs::remove(ScriptPath(c.completed));
    }
}

TEST_F(FinishTest, AnExistingFileIsReplacedOnlyWhenThePersonSaysYes)
{
    const std::string path = ScriptPath("old.bdf");
    const std::string earlier = "an earlier script\r\nwith more lines than ten would have\r\n";
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer);
        // Written anew for each answer, so both rounds start from the same existing file.
        WriteFileBytes(path, earlier);
        desktop.ClearTranscript();
        OpenFreshWizard();
        // Typed without its ending on purpose: the question has to name old.bdf, the completed
        // path, because that is the file at stake.
        WalkToLastPage(Choices({"USERS"}, "old"));
        // Yes leads to two messages, the question and the report of success, so two answers are
        // queued. No ends the sequence after the question.
        const bool closed = Finish(answer == IDYES ? std::vector<int>{IDYES, IDOK} : std::vector<int>{IDNO});
        ASSERT_FALSE(desktop.Messages().empty());
        EXPECT_EQ(desktop.Messages()[0].text, Message(6003, path).c_str());
        EXPECT_EQ(desktop.Messages()[0].style, 292u);
        EXPECT_EQ(closed, answer == IDYES);
        if (answer == IDNO) {
            EXPECT_EQ(desktop.Messages().size(), 1u);
            EXPECT_EQ(ReadFileBytes(path), earlier);
        } else {
            EXPECT_EQ(MessagesShown().back(), Message(6000));
            EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(path)));
        }
    }
}

// A backup that misses the files it could not read must not be written.
TEST_F(FinishTest, ADatafileQueryFailureWritesNothing)
{
    WizardChoices choices = Choices({"USERS", "TOOLS", "INDX"});
    WalkToLastPage(choices);
    // Queries are counted from 1 in the order of the choice: USERS is read, TOOLS fails and INDX
    // is not reached. The count of 2 checked below also shows that the walk itself sent no such
    // query.
    session.failDatafilesQuery = 2;
    EXPECT_FALSE(Finish());
    EXPECT_EQ(MessagesShown(), (Names{"The datafiles of TOOLS cannot be read."}));
    EXPECT_EQ(desktop.Messages()[0].style, 0u);
    EXPECT_EQ(session.datafilesQueries, 2) << "INDX is not queried";
    EXPECT_FALSE(fs::exists(*choices.script));
    EXPECT_EQ(PageId(), bk::kPage5);

    // Once the files can be read, Finish reads every one of them once.
    desktop.ClearTranscript();
    EXPECT_TRUE(Finish());
    // USERS was already read in the failed attempt. An entry that kept its old list and added to
    // it would hold 2 files here instead of 1.
    EXPECT_EQ(EntryDatafiles().at(0).size(), 1u);
    EXPECT_EQ(ReadBackupScript(ReadFileBytes(*choices.script)).fileCounts, (std::vector<int>{1, 1, 3}));
}

TEST_F(FinishTest, ValuesThatTheScriptCannotHoldUnchangedAreRefused)
{
    enum class Where { Tablespace, Datafile, Tape, Directory, Command, SessionName };
    struct Case {
        const char* what;
        Where where;
        // A std::string and not a char pointer, because a value may contain NUL. That case passes
        // its length, 18: the 11 characters of /data/users, the NUL and the 6 of 01.dbf.
        std::string value;
        bool accepted;
        // A refused control character is shown as \x and two upper-case hex digits, so a line
        // feed, 10, appears as \x0A and delete, 127, as \x7F. When this is empty the message shows
        // the value itself.
        std::string shown = {}; // how the refusal shows the value, when not as it is
    };
    // Braces have to pair up in order: "/save}{x" has one of each, but the closing one comes
    // first. A backslash takes the character after it out of the count, so "a\}b" passes, while a
    // lone backslash at the end is refused and two of them pass. The session name is written
    // without braces around it, so an unpaired brace does no harm there; control characters are
    // refused in it as elsewhere, and tab alone is let through.
    const Case cases[] = {
        {"unpaired opening brace in a name", Where::Tablespace, "DATA{2", false},
        {"braces that pair up in a name", Where::Tablespace, "DATA{2}", true},
        {"closing brace first", Where::Directory, "/save}{x", false},
        {"trailing backslash", Where::Directory, "D:\\BACKUP\\", false},
        {"escaped trailing backslash", Where::Directory, "D:\\BACKUP\\\\", true},
        {"escaped brace", Where::Directory, "/save/a\\}b", true},
        {"blanks, quotes and backslashes", Where::Directory, "C:\\MY \"OLD\" BACKUPS", true},
        {"line break in a datafile", Where::Datafile, "/data/users\n01.dbf", false, "/data/users\\x0A01.dbf"},
        {"carriage return on tape", Where::Tape, "/dev/st0\r", false, "/dev/st0\\x0D"},
        {"braces in a datafile", Where::Datafile, "/data/{users}/01 \\x.dbf", true},
        {"unpaired brace in a command", Where::Command, "copy %s {/save", false},
        {"braces in a command", Where::Command, "copy %s {/my save}", true},
        {"line break in the session name", Where::SessionName, "SA\nLES", false, "SA\\x0ALES"},
        {"NUL in a datafile", Where::Datafile, std::string("/data/users\0" "01.dbf", 18), false,
         "/data/users\\x0001.dbf"},
        {"escape in a tablespace name", Where::Tablespace, "US\x1b[2JERS", false, "US\\x1B[2JERS"},
        {"delete in a directory", Where::Directory, "/save\x7f", false, "/save\\x7F"},
        {"backspace in a command", Where::Command, "copy %s /save\b", false, "copy %s /save\\x08"},
        {"bell in the session name", Where::SessionName, "SALES\a", false, "SALES\\x07"},
        {"a tab is a plain character", Where::Directory, "/save\there", true},
        {"braces in the session name stand unbraced", Where::SessionName, "SA}LES", true},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ClearTranscript();
        // The session and the dictionary outlive a case, so the name and the datafiles set by an
        // earlier one have to be put back before the next.
        session.nameOverride.reset();
        SetDatafiles("USERS", {"/data/users01.dbf"});
        WizardChoices choices = Choices({"USERS"}, "value" + std::to_string(++run) + ".bdf");
        switch (c.where) {
        case Where::Tablespace:
            AddTablespace(c.value, {"/data/odd" + std::to_string(run) + ".dbf"});
            choices.tablespaces = {c.value};
            break;
        case Where::Datafile:
            SetDatafiles("USERS", {"/data/first.dbf", c.value});
            // The odd value comes second, after a good one, so a check that looked only at the
            // first datafile would miss it.
            break;
        case Where::Tape:
        case Where::Directory:
        case Where::Command:
            choices.destType = c.where == Where::Tape ? 0 : c.where == Where::Directory ? 1 : 2;
            choices.destination = c.value;
            break;
        case Where::SessionName:
            session.nameOverride = c.value;
            break;
        }
        OpenFreshWizard();
        WalkToLastPage(choices);
        EXPECT_EQ(Finish(), c.accepted);
        EXPECT_EQ(MessagesShown(),
                  (Names{c.accepted ? Message(6000) : Message(3009, c.shown.empty() ? c.value : c.shown)}));
        ASSERT_EQ(fs::exists(*choices.script), c.accepted);
        if (!c.accepted)
            continue;
        // Every value reaches the job system as it was given.
        const std::string bytes = ReadFileBytes(*choices.script);
        const BackupDefinition script = ReadBackupScript(bytes);
        switch (c.where) {
        case Where::Tablespace:
            EXPECT_EQ(script.tablespaces, (Names{c.value}));
            break;
        case Where::Datafile:
            EXPECT_EQ(script.datafiles, (Names{"/data/first.dbf", c.value}));
            break;
        case Where::Command:
            // Compared as raw text, since the parsed script gives a command only as separate
            // words. The command stands between three braces on either side, so "copy %s {/my
            // save}" ends in four closing ones.
            EXPECT_EQ(ScriptLines(bytes).at(8), "{{{" + c.value + "}}}");
            break;
        case Where::Tape:
        case Where::Directory:
            EXPECT_EQ(script.destination, c.value);
            break;
        case Where::SessionName:
            EXPECT_EQ(script.instance, c.value);
            break;
        }
    }
}

// A backup written over the files it saves would destroy them; the wizard
// refuses a destination that is or holds a datafile it has just read.
TEST_F(FinishTest, ADestinationThatIsOrHoldsAChosenDatafileIsRefused)
{
    const std::string folder = demo.instance()->Folder();
    const std::string users = demo.instance()->Tablespaces().at(1).datafiles.at(0);
    // The link and the other spelling below have to lead to a file that really exists, unlike the
    // invented /data paths used in other tests.
    ASSERT_TRUE(fs::is_regular_file(users));
    const fs::path elsewhere = scripts / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_symlink(users, elsewhere / "users-link");
    const std::string usersBytes = ReadFileBytes(users);
    struct Case {
        const char* what;
        int destType;
        std::string destination;
        std::string shown; // empty: accepted
    };
    // The message repeats the destination as it was typed, not the file it leads to: the link is
    // shown under its own path. For a command only the offending target is shown, so "dd if=%s
    // of=" and the datafile give just the part after the equals sign.
    const Case cases[] = {
        {"the datafile as the tape", 0, users, users},
        {"a link to the datafile", 0, (elsewhere / "users-link").string(), (elsewhere / "users-link").string()},
        {"another spelling of it", 0, folder + "/datafiles/../datafiles/" + fs::path(users).filename().string(),
         folder + "/datafiles/../datafiles/" + fs::path(users).filename().string()},
        {"its folder as the directory", 1, folder + "/datafiles", folder + "/datafiles"},
        {"a folder above it", 1, folder, folder},
        {"a command copying onto it", 2, "cp %s " + users, users},
        {"a command's target after '='", 2, "dd if=%s of=" + users, users},
        {"a command that only reads it", 2, "cp %s " + elsewhere.string(), ""},
        {"a directory elsewhere", 1, elsewhere.string(), ""},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"}, "over" + std::to_string(++run) + ".bdf");
        choices.destType = c.destType;
        choices.destination = c.destination;
        OpenFreshWizard();
        WalkToLastPage(choices);
        EXPECT_EQ(Finish(), c.shown.empty());
        EXPECT_EQ(MessagesShown(), (Names{c.shown.empty() ? Message(6000) : Message(3010, c.shown)}));
        EXPECT_EQ(fs::exists(*choices.script), c.shown.empty());
        // EXPECT_TRUE on the comparison keeps a failure from printing the whole contents of the
        // datafile, as EXPECT_EQ would.
        EXPECT_TRUE(ReadFileBytes(users) == usersBytes) << "the datafile changed";
    }
}

TEST_F(FinishTest, AValueIsCheckedOnceTheDestinationIsSetAndBeforeTheScriptName)
{
    // The unpaired brace makes the datafile a bad value in both cases, and each case adds a second
    // fault. The message that appears therefore tells which check runs earlier.
    SetDatafiles("USERS", {"/data/{users.dbf"});
    struct Case {
        const char* what;
        const char* directory;
        const char* script;
        std::string message;
    };
    const Case cases[] = {
        {"the destination comes first", "", "a.bdf", Message(3003)},
        {"the value before the script name", "/save", "", Message(3009, "/data/{users.dbf")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"}, c.script);
        // Choices joins the name to the scripts folder, so an empty name would give the path of
        // the folder and not an empty field.
        if (!*c.script)
            choices.script = "";
        choices.destination = c.directory;
        OpenFreshWizard();
        WalkToLastPage(choices);
        EXPECT_FALSE(Finish());
        EXPECT_EQ(MessagesShown(), (Names{c.message}));
    }
}

TEST_F(FinishTest, TheFileDialogProposesTheScriptFolder)
{
    const std::string folder = TovUtility::GetZunderHome().str() + "/sysman/scripts";
    OpenWizard();
    Press(Button::Next);
    Press(Button::Next);
    Press(Button::Next);
    ASSERT_EQ(PageId(), bk::kPage5);
    EXPECT_EQ(Page().GetDlgItem(bk::kScriptFile)->GetWindowTextString(), (folder + "/zkxback.bdf").c_str());
    EXPECT_EQ(tablespace.m_scriptFile, (folder + "/zkxback.bdf").c_str());

    // The click does not return until the dialog is answered, so the answer has to be queued
    // before it.
    desktop.Queue(UserAction::CancelFileDialog());
    Do(UserAction::ClickOn(bk::kBrowse));
    EXPECT_EQ(tablespace.m_scriptFile, (folder + "/zkxback.bdf").c_str()) << "cancelling changes nothing";
    const auto dialogs = desktop.EntriesOf(TranscriptEntry::Kind::FileDialog);
    ASSERT_EQ(dialogs.size(), 1u);
    const std::string settings = "save dialog: extension \"bdf\", file \"*.bdf\", flags 6, folder \"" + folder +
                                 "\", filter \"" + Message(6001) + "\"";
    // Only the beginning is compared, so the entry may go on after the settings.
    EXPECT_EQ(dialogs[0].text.str().substr(0, settings.size()), settings);

    desktop.Queue(UserAction::PickFileNamed(CString(ScriptPath("chosen"))));
    Do(UserAction::ClickOn(bk::kBrowse));
    // A name picked in the dialog has its ending in the field as well as in the state, whereas a
    // typed name is completed in the state only.
    EXPECT_EQ(tablespace.m_scriptFile, ScriptPath("chosen.bdf").c_str());
    EXPECT_EQ(Page().GetDlgItem(bk::kScriptFile)->GetWindowTextString(), ScriptPath("chosen.bdf").c_str());
}

// The file dialog asked about the file it returned, and only about that one.
TEST_F(FinishTest, APathTypedAfterBrowsingIsCompletedAndAskedAbout)
{
    const std::string earlier = "earlier\r\n";
    WriteFileBytes(ScriptPath("picked.bdf"), earlier);
    WriteFileBytes(ScriptPath("typed.bdf"), earlier);
    struct Case {
        const char* what;
        const char* picked;
        const char* typed; // nothing: the picked path stays
        std::vector<int> answers;
        Names messages;
        const char* written;
    };
    // The second case queues a single IDOK for Finish: the dialog has already asked about
    // picked.bdf, so Finish must not ask again. In the third that consent covers other.bdf only,
    // and typing another path brings the question back.
    const Case cases[] = {
        {"a new file picked", "new", nullptr, {IDOK}, {Message(6000)}, "new.bdf"},
        {"an existing file picked: the dialog asked", "picked.bdf", nullptr, {IDOK}, {Message(6000)}, "picked.bdf"},
        {"an existing file typed after", "other", "typed", {IDNO}, {Message(6003, ScriptPath("typed.bdf"))}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WizardChoices choices = Choices({"USERS"});
        // With no script given, the walk leaves the proposed path in place, and the dialog fills
        // the field instead.
        choices.script.reset();
        OpenFreshWizard();
        WalkToLastPage(choices);
        desktop.Queue(UserAction::PickFileNamed(CString(ScriptPath(c.picked))));
        if (fs::exists(ScriptPath(c.picked)))
            desktop.QueueAnswer(IDYES); // the dialog's own question
        Do(UserAction::ClickOn(bk::kBrowse));
        if (c.typed)
            Do(UserAction::ReplaceText(bk::kScriptFile, CString(ScriptPath(c.typed))));
        // Clears away the dialog and its own question, so that the messages compared are those of
        // Finish.
        desktop.ClearTranscript();
        EXPECT_EQ(Finish(c.answers), c.written != nullptr);
        EXPECT_EQ(MessagesShown(), c.messages);
        if (c.written) {
            EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(ScriptPath(c.written))));
        }
        // The third case answers No, and the other two write elsewhere, so this file must keep its
        // bytes throughout.
        EXPECT_EQ(ReadFileBytes(ScriptPath("typed.bdf")), earlier);
    }
}

// What a page shows is what Finish uses.
TEST_F(FinishTest, ASecondRunShowsAndUsesTheEarlierChoices)
{
    OpenWizard();
    Press(Button::Next);
    ChooseTablespaces({"TOOLS", "USERS"});
    Press(Button::Next);
    // All three fields are filled, and the directory comes last, so it is the kind in force at
    // Finish. The texts of the other two must still be there in the second run.
    TypeDestination(0, "/dev/st0");
    TypeDestination(2, "copy %s /save");
    TypeDestination(1, "/first");
    Press(Button::Next);
    Do(UserAction::ReplaceText(bk::kScriptFile, CString(ScriptPath("first.bdf"))));
    ASSERT_TRUE(Finish());

    // Opened on the same tablespace object, not a fresh one, since the earlier choices live there.
    OpenWizard();
    Press(Button::Next);
    EXPECT_EQ(Items(bk::kChosen), (Names{"TOOLS", "USERS"}));
    EXPECT_EQ(Items(bk::kAvailable), (Names{"SYSTEM", "INDX"}));
    // Entry 0 is TOOLS; the double click takes it out of the chosen list and out of the object at
    // once, so the second script must hold USERS alone.
    Do(UserAction::DoubleClickEntry(bk::kChosen, 0));
    EXPECT_EQ(EntryNames(), (Names{"USERS"}));
    Press(Button::Next);
    EXPECT_TRUE(Page().IsDlgButtonChecked(bk::kDirectory));
    EXPECT_EQ(Page().GetDlgItem(bk::kTapeEdit)->GetWindowTextString(), "/dev/st0");
    EXPECT_EQ(Page().GetDlgItem(bk::kDirectoryEdit)->GetWindowTextString(), "/first");
    EXPECT_EQ(Page().GetDlgItem(bk::kCommandEdit)->GetWindowTextString(), "copy %s /save");
    Press(Button::Next);
    // A second name avoids the question about first.bdf, which the first run has written.
    Do(UserAction::ReplaceText(bk::kScriptFile, CString(ScriptPath("second.bdf"))));
    ASSERT_TRUE(Finish());
    const BackupDefinition script = ReadBackupScript(ReadFileBytes(ScriptPath("second.bdf")));
    EXPECT_EQ(script.tablespaces, (Names{"USERS"}));
    EXPECT_EQ(script.destination, "/first");
    EXPECT_EQ(script.procedure, CopyProcedure::ToDirectory);
}

} // namespace
