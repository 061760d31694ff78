/*
 * Keeps the state that the wizard's pages share and hands out the pages that edit it. The chosen
 * entries live in an ordered list that owns them, beside an index from name to list positions, and
 * both must change together. A further pair of pointers into that index remembers the last name
 * looked up, so whatever erases from the index has to reset them first. Choices leave and enter
 * the object as a plain value.
 */
#include "backup/sorvtablespace.h"

#include <new>

#include "backup/sorvtsw1.h"
#include "backup/sorvtsw2.h"
#include "backup/sorvtsw4.h"
#include "backup/sorvtsw5.h"
#include "dru/drumsgdlg.h"

// Pages 1 and 4 show these as the first run's choices; a copy starts
// with them too, so that a copy and a new object look alike.
SorvTablespace::SorvTablespace() : SorvObject(kelTablespace), m_tsOnline(1), m_dbUp(1), m_destType(1) {}

// The entries are not copied because each object deletes the records in its own list; sharing the
// pointers would delete them twice.
SorvTablespace::SorvTablespace(const SorvTablespace& source)
    : SorvObject(source), m_tsOnline(1), m_dbUp(1), m_destType(1)
{
}

SorvTablespace::~SorvTablespace() { DeleteEntries(); }

void SorvTablespace::DeleteEntries()
{
    // These point into the map, so they are reset before clear() frees what they refer to.
    m_lastName = nullptr;
    m_lastEntries = nullptr;
    m_entriesByName.clear();
    while (!m_tsEntryList.IsEmpty())
        delete m_tsEntryList.RemoveHead();
}

KelResult SorvTablespace::Init(const DruString& name, CoMazSes* session, unsigned flags)
{
    const KelResult result = KelSessObject::Init(name, session, flags);
    // Each result that is not a failure is reduced to plain SUCCESS.
    return result.Failed() ? result : KelResult::SUCCESS();
}

KelResult SorvTablespace::Reinit(unsigned flags)
{
    const KelResult result = KelSessObject::Reinit(flags);
    return result.Failed() ? result : KelResult::SUCCESS();
}

unsigned SorvTablespace::GetNumPages() const { return 4; }

KelPropertyPage* SorvTablespace::GetPageAt(unsigned index) const
{
    // The method is const, but the page gets a writable object because its handlers store the
    // choices there.
    auto* self = const_cast<SorvTablespace*>(this);
    // The index counts the pages shown, not the numbers in their class names: index 2 gives page 4
    // and index 3 page 5. GetNumPages must agree with the cases here.
    switch (index) {
    case 0:
        return new (std::nothrow) SorvTablespaceWizPage1(self);
    case 1:
        return new (std::nothrow) SorvTablespaceWizPage2(self);
    case 2:
        return new (std::nothrow) SorvTablespaceWizPage4(self);
    case 3:
        return new (std::nothrow) SorvTablespaceWizPage5(self);
    default:
        return nullptr;
    }
}

int SorvTablespace::Backup() { return SorvObject::Backup() ? 1 : 0; }

CStringList* SorvTablespace::GetTsBackupList() { return &m_tsBackupList; }

SorvBackupChoices SorvTablespace::GetChoices() const
{
    SorvBackupChoices choices;
    choices.databaseUp = m_dbUp != 0;
    choices.tablespacesOnline = m_tsOnline != 0;
    // The names come from the list and not the index, because only the list keeps the order of
    // choosing across names.
    for (POSITION pos = m_tsEntryList.GetHeadPosition(); pos;)
        choices.tablespaces.push_back(static_cast<const SorvTsEntry*>(m_tsEntryList.GetNext(pos))->m_name.str());
    choices.destination = static_cast<SorvBackupChoices::Destination>(m_destType);
    choices.tapeDevice = m_tapeDevice.str();
    choices.directory = m_directory.str();
    choices.command = m_command.str();
    choices.scriptFile = m_scriptFile.str();
    return choices;
}

void SorvTablespace::TakeChoices(const SorvBackupChoices& choices)
{
    m_dbUp = choices.databaseUp ? 1 : 0;
    m_tsOnline = choices.tablespacesOnline ? 1 : 0;
    // The old entries go first, since AddTsEntry only appends and would otherwise leave them ahead
    // of the new ones.
    DeleteEntries();
    for (const std::string& name : choices.tablespaces)
        AddTsEntry(DruString(name));
    const int kind = static_cast<int>(choices.destination);
    // A kind of 0, 1 or 2 is kept; 3 or -1, for example, becomes 1.
    m_destType = kind >= 0 && kind <= 2 ? kind : 1;
    m_tapeDevice = DruString(choices.tapeDevice);
    m_directory = DruString(choices.directory);
    m_command = DruString(choices.command);
    m_scriptFile = DruString(choices.scriptFile);
}

void SorvTablespace::AddTsEntry(const DruString& name)
{
    // A repeated name gets a second record and a second position under the same key. Adding leaves
    // m_lastName and m_lastEntries valid, because an unordered_map does not move its elements when
    // it rehashes.
    m_entriesByName[name.str()].push_back(m_tsEntryList.AddTail(new SorvTsEntry(name)));
}

void SorvTablespace::RemoveTsEntry(const DruString& name)
{
    const auto found = m_entriesByName.find(name.str());
    if (found == m_entriesByName.end())
        return;
    // The name may be one of the entries' own: it is not read once they go.
    const std::vector<POSITION> positions = std::move(found->second);
    m_lastName = nullptr;
    m_lastEntries = nullptr;
    m_entriesByName.erase(found);
    for (const POSITION at : positions) {
        // The record is deleted while its node still exists, as the node is the only way to reach
        // it.
        delete m_tsEntryList.GetAt(at);
        m_tsEntryList.RemoveAt(at);
    }
}

void SorvTablespace::AddTsDatafile(const DruString& tablespace, const DruString& datafile)
{
    // Rows for USERS, USERS, SYSTEM cost two lookups, not three. A name without an entry is
    // ignored and leaves the remembered one in place.
    if (!m_lastEntries || *m_lastName != tablespace.str()) {
        const auto found = m_entriesByName.find(tablespace.str());
        if (found == m_entriesByName.end())
            return;
        m_lastName = &found->first;
        m_lastEntries = &found->second;
    }
    for (const POSITION at : *m_lastEntries)
        static_cast<SorvTsEntry*>(m_tsEntryList.GetAt(at))->AddDatafile(datafile);
}

void SorvTablespace::ClearTsDatafiles()
{
    // Only the datafile names go; the entries and their positions stay, so the index needs no
    // change.
    for (POSITION pos = m_tsEntryList.GetHeadPosition(); pos;)
        static_cast<SorvTsEntry*>(m_tsEntryList.GetNext(pos))->ClearDatafiles();
}

bool SorvTablespace::HasTsEntry(const DruString& name) const { return m_entriesByName.contains(name.str()); }

void SorvTablespace::ShowMessage(unsigned number)
{
    DruString text;
    text.LoadMessage(number, "QRB", 0);
    DruMsgDlg(text, 0).DoModal();
}

void SorvTablespace::ShowMessage(unsigned number, const DruString& argument)
{
    DruString format;
    format.LoadMessage(number, "QRB", 0);
    DruString text;
    text.Format(format, argument);
    DruMsgDlg(text, 0).DoModal();
}
