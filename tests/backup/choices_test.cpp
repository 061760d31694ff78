// The wizard's choices stay with the tablespace object: a later run on it
// shows every one of them on its page, and so does a new object a host
// hands them to; either run's Finish, untouched, writes the same script.

#include <algorithm>
#include <filesystem>

#include "backup/backup_fixture.h"

namespace {

using Button = CPropertySheet::Button;

// Runs the backup wizard to Finish, opens it again on the same tablespace object or on a new one
// that was handed the choices, and compares its pages and its script with those of the first run.
// Enabled, Checked and Text look up a control on the page in front, so the wizard must stand on
// the page that owns the control before a helper is called. Between objects the choices travel as
// one value, from GetChoices to TakeChoices, which also replaces a destination kind that is out of
// range.
class ChoicesTest : public BackupTest {
protected:
    bool Enabled(int id) const { return Page().GetDlgItem(id)->IsWindowEnabled() != FALSE; }
    bool Checked(int id) const { return Page().IsDlgButtonChecked(id) == BST_CHECKED; }
    std::string Text(int id) const { return Page().GetDlgItem(id)->GetWindowTextString().str(); }
};

TEST_F(ChoicesTest, ALaterRunAndANewObjectGivenTheChoicesShowThemAllAndWriteTheSameScript)
{
    using Mode = WizardChoices::Mode;
    struct Case {
        const char* what;
        WizardChoices choices;
    };
    const Case cases[] = {
        {"down, to a tape",
         {.mode = Mode::Down,
          .tablespaces = {"SYSTEM", "USERS"},
          .destType = 0,
          .destination = "/dev/st9",
          .script = {}}},
        {"offline, through a command",
         {.mode = Mode::UpOffline, .tablespaces = {"TOOLS"}, .destType = 2, .destination = "cp %s /b", .script = {}}},
        {"online, to a folder",
         {.mode = Mode::UpOnline,
          .tablespaces = {"INDX", "USERS"},
          .destType = 1,
          .destination = "/backup",
          .script = {}}},
    };
    // Both arrays are indexed by destType, so their order has to stay tape, directory, command:
    // destType 2 picks kCommandEdit here and kCommand below.
    const int fields[] = {bk::kTapeEdit, bk::kDirectoryEdit, bk::kCommandEdit};
    const int kinds[] = {bk::kTape, bk::kDirectory, bk::kCommand};
    for (const Case& c : cases) {
        for (const bool handedOver : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (handedOver ? ", handed to a new object" : ", the same object"));
            WizardChoices choices = c.choices;
            choices.script = ScriptPath("kept.bdf");
            OpenFreshWizard();
            WalkToLastPage(choices);
            ASSERT_TRUE(Finish({IDOK}));
            const std::string first = ReadFileBytes(*choices.script);
            // Without the removal the second Finish would meet an existing file and ask about
            // replacing it first, which the one queued IDOK does not allow for. It also means that
            // the bytes compared at the end come from the second run.
            std::filesystem::remove(*choices.script);
            if (handedOver) {
                // Copied out before OpenFreshWizard puts a new object in place. That object's
                // first wizard is closed before TakeChoices, so the wizard opened afterwards is
                // the one that has to show the choices.
                const SorvBackupChoices kept = tablespace.GetChoices();
                OpenFreshWizard();
                CloseWizard();
                tablespace.TakeChoices(kept);
            }
            OpenWizard();

            ASSERT_EQ(PageId(), bk::kPage1);
            EXPECT_EQ(Checked(bk::kDatabaseDown), c.choices.mode == Mode::Down);
            EXPECT_EQ(Checked(bk::kDatabaseUp), c.choices.mode != Mode::Down);
            EXPECT_EQ(Checked(bk::kOffline), c.choices.mode == Mode::UpOffline);
            EXPECT_EQ(Enabled(bk::kOffline), c.choices.mode != Mode::Down) << "the pair waits for the database up";
            Press(Button::Next);
            EXPECT_EQ(Items(bk::kChosen), c.choices.tablespaces);
            const std::vector<std::string> available = Items(bk::kAvailable);
            for (const std::string& name : c.choices.tablespaces)
                EXPECT_EQ(std::count(available.begin(), available.end(), name), 0) << name;
            Press(Button::Next);
            // For destType 0 the tape button is checked and the tape field enabled, while kinds 1
            // and 2 must be neither. Going through all three catches a directory left checked from
            // the defaults.
            for (int kind = 0; kind < 3; ++kind) {
                EXPECT_EQ(Checked(kinds[kind]), kind == c.choices.destType) << kind;
                EXPECT_EQ(Enabled(fields[kind]), kind == c.choices.destType) << kind;
            }
            EXPECT_EQ(Text(fields[c.choices.destType]), c.choices.destination);
            EXPECT_NE(CWnd::GetFocus(), Page().GetDlgItem(fields[c.choices.destType])) << "no focus moves by itself";
            Press(Button::Next);
            EXPECT_EQ(Text(bk::kScriptFile), *choices.script);
            ASSERT_TRUE(Finish({IDOK}));
            EXPECT_EQ(ReadFileBytes(*choices.script), first);
            CloseWizard();
            std::filesystem::remove(*choices.script);
        }
    }
}

TEST_F(ChoicesTest, AKindOutOfRangeIsTheDirectoryAndAFirstRunShowsTheDefaults)
{
    EXPECT_EQ(tablespace.GetChoices(), SorvBackupChoices{}) << "a new object holds the first run's choices";
    SorvBackupChoices odd;
    // 7 is no kind at all. TakeChoices turns it into Directory and keeps the text /d, which page 4
    // then shows.
    odd.destination = static_cast<SorvBackupChoices::Destination>(7);
    odd.directory = "/d";
    tablespace.TakeChoices(odd);
    EXPECT_EQ(tablespace.GetChoices().destination, SorvBackupChoices::Destination::Directory);
    OpenWizard();
    EXPECT_TRUE(Checked(bk::kDatabaseUp));
    EXPECT_TRUE(Checked(bk::kOnline));
    Press(Button::Next);
    Press(Button::Next);
    EXPECT_TRUE(Checked(bk::kDirectory));
    EXPECT_EQ(Text(bk::kDirectoryEdit), "/d");
    Press(Button::Next);
    EXPECT_EQ(Text(bk::kScriptFile), TovUtility::GetZunderHome().str() + "/sysman/scripts/zkxback.bdf")
        << "no script file held: the default is proposed";
}

} // namespace
