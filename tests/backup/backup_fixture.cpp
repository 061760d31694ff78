/*
 * Sets up and drives the backup wizard for tests on a demo instance. OpenWizard builds the sheet
 * from the tablespace object's own pages and shows it on the headless desktop, where Do and Press
 * act at once; QueueRun instead stores a whole run for a modal loop to consume. The dictionary
 * helpers change the instance's SQLite file directly, beside the session. Traces are collected
 * from construction on, and TearDown fails the test on a logged assertion or an action left in the
 * queue.
 */
#include "backup/backup_fixture.h"

#include <sqlite3.h>

#include <algorithm>

#include "dru/drustring.h"
#include "kel/kelpropertypage.h"
#include "toolkit/exceptions.h"

short BackupSession::GetSessionName(DruString& name)
{
    // The optional is tested, not its text, so an empty string also replaces the name. The real
    // session is not asked then.
    if (nameOverride) {
        name = CString(*nameOverride);
        return 0;
    }
    return FaultySession::GetSessionName(name);
}

short BackupSession::DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* out)
{
    // The counter moves for this key only, and it is at least 1 when compared, so the default of 0
    // never fails a query. With failDatafilesQuery at 2 the first query passes, the second throws
    // and the third passes again. The count runs on over the session's whole life unless a test
    // resets it.
    if (key == "NavDatafiles" && ++datafilesQueries == failDatafilesQuery)
        throw COleDispatchException("The datafiles of " + (in ? in->GetItem(0) : DruString()) + " cannot be read.");
    return FaultySession::DoDataSQLAction(key, rows, in, out);
}

int WatchedDesktop::MessageBox(const CString& text, unsigned style)
{
    // The hook runs before the base class handles the message, so a test sees files and objects as
    // they are before the answer takes effect.
    if (onMessage)
        onMessage(text);
    return HeadlessDesktop::MessageBox(text, style);
}

BackupTest::BackupTest()
{
    // The sink captures this fixture, so the destructor has to put the previous one back before
    // the traces vector is destroyed.
    m_previousSink = ZunSetTraceSink([this](std::string_view text) { traces.emplace_back(text); });
    // The result is checked with EXPECT because the fatal ASSERT macros cannot be used in a
    // constructor.
    const KelResult result = tablespace.Init("USERS", &session, 0);
    EXPECT_TRUE(result.Succeeded());
}

BackupTest::~BackupTest()
{
    // The wizard goes first, while the desktop, the session and the tablespace object its pages
    // point to still exist.
    CloseWizard();
    ZunSetTraceSink(std::move(m_previousSink));
}

void BackupTest::TearDown()
{
    // Leftover actions mean that the wizard ended earlier than the queued run expected, which the
    // test's own checks might not notice.
    EXPECT_EQ(desktop.PendingActions(), 0) << "an action was queued but never taken";
    for (const std::string& trace : traces)
        EXPECT_EQ(trace.find("Assertion failed"), std::string::npos) << trace;
}

std::string BackupTest::Message(unsigned number)
{
    DruString text;
    text.LoadMessage(number, "QRB", 0);
    return text.str();
}

std::string BackupTest::Message(unsigned number, const std::string& argument)
{
    DruString text;
    text.Format(DruString(Message(number)), argument);
    return text.str();
}

std::vector<std::string> BackupTest::MessagesShown() const
{
    std::vector<std::string> texts;
    for (const TranscriptEntry& entry : desktop.Messages())
        texts.push_back(entry.text.str());
    return texts;
}

void BackupTest::OpenWizard()
{
    CloseWizard();
    // What the host's wizard does before its modal loop.
    sheet = std::make_unique<KelSessPropertySheet>("", nullptr, 0);
    for (unsigned index = 0; index < tablespace.GetNumPages(); ++index) {
        // The page from GetPageAt is owned here until AdoptPage takes it over. It is bound to the
        // tablespace object before the sheet is shown, so its controls can be filled from that
        // object.
        std::unique_ptr<CPropertyPage> page(tablespace.GetPageAt(index));
        ASSERT_NE(page, nullptr);
        static_cast<KelPropertyPage*>(page.get())->SetObject(&tablespace);
        sheet->AdoptPage(std::move(page));
    }
    sheet->SetWizardMode();
    ASSERT_TRUE(desktop.Show(*sheet));
}

void BackupTest::OpenFreshWizard()
{
    CloseWizard();
    // The new object is built in the optional's own storage, so the tablespace reference names it
    // without being rebound. The old wizard must be closed before this, since its pages point to
    // the object destroyed here, and the new object needs its own Init.
    m_object.emplace();
    ASSERT_TRUE(tablespace.Init("USERS", &session, 0).Succeeded());
    OpenWizard();
}

void BackupTest::CloseWizard()
{
    if (!sheet)
        return;
    // The desktop has to let go of the sheet before it is destroyed. Without a sheet the method
    // returns early, so it may be called at any time.
    desktop.Close(*sheet);
    sheet.reset();
}

UINT BackupTest::PageId() const
{
    const CPropertyPage* page = sheet ? sheet->GetActivePage() : nullptr;
    return page ? page->GetDialogId() : 0;
}

CListBox& BackupTest::List(int id) const
{
    CListBox* list = Page().GetDlgItemAs<CListBox>(id);
    // Throwing ends the test with the missing id, where a null reference would crash the whole
    // test program.
    if (!list)
        throw std::logic_error("no list box " + std::to_string(id));
    return *list;
}

std::vector<std::string> BackupTest::Items(int id) const
{
    std::vector<std::string> items;
    const CListBox& list = List(id);
    for (int i = 0; i < list.GetCount(); ++i)
        items.push_back(list.GetTextString(i).str());
    return items;
}

void BackupTest::ChooseTablespaces(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        // The index is looked up afresh for each name, because every Add takes an entry out of the
        // list and shifts those below it.
        const int index = List(bk::kAvailable).FindStringExact(-1, CString(name));
        ASSERT_NE(index, LB_ERR) << name << " is not listed";
        Do(UserAction::SelectEntry(bk::kAvailable, index));
        Do(UserAction::ClickOn(bk::kAdd));
    }
}

void BackupTest::TypeDestination(int destType, const std::string& text)
{
    // Both arrays are indexed by destType and must keep the same order; 1 gives kDirectory with
    // kDirectoryEdit. Only 0 to 2 are valid.
    const int buttons[] = {bk::kTape, bk::kDirectory, bk::kCommand};
    const int fields[] = {bk::kTapeEdit, bk::kDirectoryEdit, bk::kCommandEdit};
    Do(UserAction::ClickOn(buttons[destType]));
    Do(UserAction::ReplaceText(fields[destType], CString(text)));
    Do(UserAction::FocusOn(buttons[destType]));
}

void BackupTest::WalkToLastPage(const WizardChoices& choices)
{
    if (!sheet)
        OpenWizard();
    ASSERT_EQ(PageId(), bk::kPage1);
    // UpOnline clicks nothing and so relies on the choices page 1 opens with.
    if (choices.mode == WizardChoices::Mode::Down)
        Do(UserAction::ClickOn(bk::kDatabaseDown));
    else if (choices.mode == WizardChoices::Mode::UpOffline)
        Do(UserAction::ClickOn(bk::kOffline));
    Press(CPropertySheet::Button::Next);
    ChooseTablespaces(choices.tablespaces);
    Press(CPropertySheet::Button::Next);
    ASSERT_EQ(PageId(), bk::kPage4);
    TypeDestination(choices.destType, choices.destination);
    Press(CPropertySheet::Button::Next);
    ASSERT_EQ(PageId(), bk::kPage5);
    if (choices.script)
        Do(UserAction::ReplaceText(bk::kScriptFile, CString(*choices.script)));
}

void BackupTest::QueueRun(const WizardChoices& choices, std::vector<int> answers)
{
    using Button = CPropertySheet::Button;
    // Nothing is carried out here. Each step must be right in advance for the page that will be in
    // front when the modal loop takes it.
    if (choices.mode == WizardChoices::Mode::Down)
        desktop.Queue(UserAction::ClickOn(bk::kDatabaseDown));
    else if (choices.mode == WizardChoices::Mode::UpOffline)
        desktop.Queue(UserAction::ClickOn(bk::kOffline));
    desktop.Queue(UserAction::PressButton(Button::Next));
    // Page 2 lists the instance's tablespaces in its order, less those chosen.
    std::vector<std::string> available;
    for (const LumInstance::Tablespace& each : demo.instance()->Tablespaces())
        available.push_back(each.name);
    for (const std::string& name : choices.tablespaces) {
        const auto found = std::find(available.begin(), available.end(), name);
        ASSERT_NE(found, available.end()) << name;
        // The position is worked out on a copy of the list that shrinks as the wizard's will. With
        // A, B, C and D, choosing B and then D queues index 1 and then index 2, since D has moved
        // up by one. Tablespaces added to the dictionary after this call would not be counted.
        desktop.Queue(UserAction::DoubleClickEntry(bk::kAvailable, static_cast<int>(found - available.begin())));
        available.erase(found);
    }
    desktop.Queue(UserAction::PressButton(Button::Next));
    const int buttons[] = {bk::kTape, bk::kDirectory, bk::kCommand};
    const int fields[] = {bk::kTapeEdit, bk::kDirectoryEdit, bk::kCommandEdit};
    desktop.Queue(UserAction::ClickOn(buttons[choices.destType]));
    desktop.Queue(UserAction::ReplaceText(fields[choices.destType], CString(choices.destination)));
    desktop.Queue(UserAction::FocusOn(buttons[choices.destType]));
    desktop.Queue(UserAction::PressButton(Button::Next));
    if (choices.script)
        desktop.Queue(UserAction::ReplaceText(bk::kScriptFile, CString(*choices.script)));
    desktop.Queue(UserAction::PressButton(Button::Finish));
    for (int answer : answers)
        desktop.QueueAnswer(answer);
}

bool BackupTest::Finish(std::vector<int> answers)
{
    // The answers must be queued before the button is pressed, because the messages are shown
    // during Press. A refused Finish leaves the sheet open and gives false.
    for (int answer : answers)
        desktop.QueueAnswer(answer);
    Press(CPropertySheet::Button::Finish);
    return !sheet->IsOpen();
}

void BackupTest::ExecuteOnDictionary(const std::string& sql, const std::vector<std::string>& texts)
{
    sqlite3* db = nullptr;
    const std::string path = demo.instance()->Folder() + "/dictionary.db";
    // Opening without SQLITE_OPEN_CREATE makes a wrong path fail instead of creating an empty
    // database.
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // Another connection may hold a lock on the file, so SQLite retries for up to two seconds
    // before it reports busy.
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // SQLite numbers parameters from 1, so texts[0] fills ?1. SQLITE_TRANSIENT makes it copy the
    // bytes.
    for (size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].data(), static_cast<int>(texts[i].size()),
                          SQLITE_TRANSIENT);
    // A failure here is not fatal, so the statement and the connection are still closed.
    // SQLITE_DONE also means that a statement returning rows does not fit this helper.
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

void BackupTest::SetDatafiles(const std::string& tablespace, const std::vector<std::string>& files)
{
    ExecuteOnDictionary("DELETE FROM datafile WHERE tablespace = ?1", {tablespace});
    for (const std::string& file : files) {
        // Each file gets a seq one above the highest of all tablespaces, which keeps the given
        // order. If 7 is the highest left after the delete, two files get 8 and 9; in an empty
        // table COALESCE makes the first one 1.
        ExecuteOnDictionary("INSERT INTO datafile (file_name, tablespace, seq) "
                            "VALUES (?1, ?2, (SELECT COALESCE(MAX(seq), 0) + 1 FROM datafile))",
                            {file, tablespace});
    }
}

void BackupTest::AddTablespace(const std::string& name, const std::vector<std::string>& files)
{
    ExecuteOnDictionary("INSERT INTO tablespace (name, seq) VALUES (?1, (SELECT MAX(seq) + 1 FROM tablespace))",
                        {name});
    SetDatafiles(name, files);
}

std::vector<std::string> BackupTest::EntryNames() const
{
    std::vector<std::string> names;
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;)
        names.push_back(static_cast<const SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos))->m_name.str());
    return names;
}

std::vector<std::vector<std::string>> BackupTest::EntryDatafiles() const
{
    std::vector<std::vector<std::string>> all;
    // The list is walked in the same order as in EntryNames, so equal indexes in the two results
    // belong to one entry.
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;) {
        const auto* entry = static_cast<const SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos));
        std::vector<std::string> files;
        for (int i = 0; i < entry->m_datafiles.GetSize(); ++i)
            files.push_back(entry->m_datafiles[i].str());
        all.push_back(files);
    }
    return all;
}

std::vector<std::string> BackupTest::JournalKeys() const
{
    std::vector<std::string> keys;
    for (const LumJournalEntry& entry : session.GetJournal())
        keys.push_back(entry.key.str());
    return keys;
}

std::vector<std::string> ScriptLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    // For "a\r\nb" the first turn yields "a" and moves start to 3, the second finds no CR LF,
    // takes "b" and ends the loop. Text ending in CR LF gives no empty last line, and a lone LF
    // stays inside its line.
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find("\r\n", start);
        lines.push_back(bytes.substr(start, end == std::string::npos ? end : end - start));
        start = end == std::string::npos ? bytes.size() : end + 2;
    }
    return lines;
}

std::vector<std::string> FilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory iterator gives its entries in no fixed order, so they are sorted to be
    // comparable with a literal list.
    std::sort(names.begin(), names.end());
    return names;
}
