// The backup objects: their pages, their wizard runs and their state.

#include "backup/backup_fixture.h"
#include "backup/sorvdatabase.h"
#include "backup/sorvdatafile.h"
#include "backup/sorvtsw1.h"
#include "backup/sorvtsw2.h"
#include "backup/sorvtsw4.h"
#include "backup/sorvtsw5.h"

namespace {

using Button = CPropertySheet::Button;

// Checks what the backup objects give a host: their pages, the results of Init, Reinit and Backup,
// and what a copy carries over. The tests use the session, desktop and tablespace of the fixture,
// and the session's journal shows whether an object has read anything. A wizard run is scripted
// beforehand: the user's actions are queued on the desktop, then Backup plays them and returns 1
// or 0. Pages come from GetPageAt as raw pointers that the caller owns.
class ObjectTest : public BackupTest {};

TEST_F(ObjectTest, TablespaceGivesItsFourPagesNewAtEachCall)
{
    EXPECT_EQ(tablespace.GetNumPages(), 4u);
    std::unique_ptr<KelPropertyPage> pages[4];
    for (unsigned index = 0; index < 4; ++index) {
        // The caller has to delete the page, hence the unique_ptr. The assertion after it ends the
        // test at a null page, before the checks below dereference it.
        pages[index].reset(tablespace.GetPageAt(index));
        ASSERT_NE(pages[index], nullptr) << index;
    }
    EXPECT_NE(dynamic_cast<SorvTablespaceWizPage1*>(pages[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<SorvTablespaceWizPage2*>(pages[1].get()), nullptr);
    // Position and class number part here: index 2 gives page 4 and index 3 gives page 5, so an
    // index must not be read as a page number.
    EXPECT_NE(dynamic_cast<SorvTablespaceWizPage4*>(pages[2].get()), nullptr);
    EXPECT_NE(dynamic_cast<SorvTablespaceWizPage5*>(pages[3].get()), nullptr);
    const UINT dialogs[] = {bk::kPage1, bk::kPage2, bk::kPage4, bk::kPage5};
    for (unsigned index = 0; index < 4; ++index)
        EXPECT_EQ(pages[index]->GetDialogId(), dialogs[index]);
    // The first set of pages is still alive, so a different address proves a new object and not
    // reused memory.
    const std::unique_ptr<KelPropertyPage> again(tablespace.GetPageAt(0));
    EXPECT_NE(again.get(), pages[0].get());
    // 4 is the first index past the end; it gives null, as an index far outside does.
    EXPECT_EQ(tablespace.GetPageAt(4), nullptr);
    EXPECT_EQ(tablespace.GetPageAt(1000), nullptr);
}

TEST_F(ObjectTest, DatabaseAndDatafileOfferTheBackupWithoutPages)
{
    SorvDatabase database;
    SorvDatafile datafile;
    ASSERT_TRUE(database.Init("SALES", &session, 0).Succeeded());
    ASSERT_TRUE(datafile.Init("users01.dbf", &session, 0).Succeeded());
    EXPECT_EQ(database.GetType(), KelObject::kelDatabase);
    EXPECT_EQ(datafile.GetType(), KelObject::kelDatafile);
    EXPECT_EQ(tablespace.GetType(), KelObject::kelTablespace);
    // The count does not promise a page: the database reports four, yet GetPageAt gives null, so a
    // caller has to test the pointer.
    EXPECT_EQ(database.GetNumPages(), 4u);
    for (unsigned index : {0u, 1u, 3u, 4u})
        EXPECT_EQ(database.GetPageAt(index), nullptr);
    EXPECT_EQ(datafile.GetNumPages(), 0u);
    EXPECT_EQ(datafile.GetPageAt(0), nullptr);
    EXPECT_EQ(database.BuildMultiDBBackupJob(), 1);
    // Nothing to show: the wizard does not run, through the object's virtual table too.
    SorvObject* objects[] = {&database, &datafile};
    for (SorvObject* object : objects)
        EXPECT_EQ(object->Backup(), 0);
    EXPECT_TRUE(session.GetJournal().empty()) << "these objects read nothing";
}

TEST_F(ObjectTest, InitPassesTheFrameworksFailureOnAndReadsNothing)
{
    SorvTablespace fresh;
    SorvDatabase database;
    SorvDatafile datafile;
    // All three types go through the same steps by way of the base class: a refused Init, a Reinit
    // that fails because of it, then an Init and a Reinit that succeed. A refused Init therefore
    // does not spoil the object for a later one.
    SorvObject* objects[] = {&fresh, &database, &datafile};
    for (SorvObject* object : objects) {
        // A new object's name with a line break is refused by the framework.
        EXPECT_TRUE(object->Init("TWO\nLINES", &session, KelObject::kelInitCreate).Failed());
        EXPECT_TRUE(object->Reinit(0).Failed()) << "never initialised";
        EXPECT_TRUE(object->Init("USERS", &session, 0).Succeeded());
        EXPECT_TRUE(object->Reinit(0).Succeeded());
    }
    EXPECT_TRUE(session.GetJournal().empty());
}

// Finish gives ID_WIZFINISH from the host's wizard; the object gives 1.
TEST_F(ObjectTest, BackupIsOneWhenTheWizardFinishedAndZeroWhenCancelled)
{
    struct Case {
        const char* what;
        bool finish;
        int expected;
    };
    const Case cases[] = {{"finished", true, 1}, {"cancelled on page 1", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own object, so the cancelled run cannot profit from what the finished
        // one left behind.
        SorvTablespace object;
        ASSERT_TRUE(object.Init("TOOLS", &session, 0).Succeeded());
        if (c.finish) {
            desktop.Queue(UserAction::PressButton(Button::Next));
            desktop.Queue(UserAction::SelectEntry(bk::kAvailable, 2));
            desktop.Queue(UserAction::ClickOn(bk::kAdd));
            desktop.Queue(UserAction::PressButton(Button::Next));
            desktop.Queue(UserAction::ReplaceText(bk::kDirectoryEdit, "/backup"));
            desktop.Queue(UserAction::FocusOn(bk::kDirectory));
            desktop.Queue(UserAction::PressButton(Button::Next));
            desktop.Queue(UserAction::ReplaceText(bk::kScriptFile, CString(ScriptPath("run.bdf"))));
            desktop.Queue(UserAction::PressButton(Button::Finish));
            // Answers the message shown after Finish; without an answer queued the run would have
            // nothing to close it with.
            desktop.QueueAnswer(IDOK);
        } else {
            desktop.Queue(UserAction::PressButton(Button::Cancel));
        }
        SorvObject& base = object;
        EXPECT_EQ(base.Backup(), c.expected);
    }
}

TEST_F(ObjectTest, CopyStartsWithoutWizardState)
{
    // Destination type 0 is the tape. The run fills the wizard's fields in the source, and the
    // assertions below confirm it, so that empty fields in the copy mean something.
    WalkToLastPage({WizardChoices::Mode::UpOnline, {"USERS", "TOOLS"}, 0, "/dev/tape", ScriptPath("copy.bdf")});
    ASSERT_TRUE(Finish({IDOK}));
    CloseWizard();
    ASSERT_FALSE(tablespace.m_destination.IsEmpty());
    // Put in by hand so that the source's backup list has an entry that the copy could wrongly
    // take over.
    tablespace.m_tsBackupList.AddTail("kept by the host");
    ASSERT_EQ(EntryNames().size(), 2u);

    const SorvTablespace copy(tablespace);
    // What identifies the object is copied, the name and the session; the lists and texts of the
    // wizard start empty.
    EXPECT_EQ(copy.GetName(), "USERS");
    EXPECT_EQ(copy.GetSession(), &session);
    EXPECT_TRUE(copy.m_tsEntryList.IsEmpty());
    EXPECT_TRUE(copy.m_tsBackupList.IsEmpty());
    for (const DruString* text : {&copy.m_tapeDevice, &copy.m_directory, &copy.m_command, &copy.m_scriptFile,
                                  &copy.m_dbState, &copy.m_tsState, &copy.m_destination, &copy.m_copyProc})
        EXPECT_TRUE(text->IsEmpty()) << text->str();
    // The getter gives the address of the object's own list, and the entry is still there: copying
    // took nothing from the source.
    EXPECT_EQ(tablespace.GetTsBackupList(), &tablespace.m_tsBackupList);
    EXPECT_EQ(tablespace.GetTsBackupList()->GetHead(), "kept by the host");
}

} // namespace
