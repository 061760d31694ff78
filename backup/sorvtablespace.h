#pragma once
// A tablespace of the database, and the whole state of its backup wizard:
// the pages write the choices into it, the finish step derives the script's
// values from them and the script writer reads them.

#include <string>
#include <unordered_map>
#include <vector>

#include "backup/sorvbackupchoices.h"
#include "backup/sorvobject.h"
#include "backup/sorvtsentry.h"
#include "toolkit/collections.h"

class SORV_EXPORT SorvTablespace : public SorvObject {
public:
    SorvTablespace();
    // Copies the object, not its wizard state: the copy starts a wizard afresh.
    SorvTablespace(const SorvTablespace& source);
    ~SorvTablespace() override;

    KelResult Reinit(unsigned flags) override;
    unsigned GetNumPages() const override;
    // A new page on this object, owned by the caller; null past the last page.
    KelPropertyPage* GetPageAt(unsigned index) const override;
    KelResult Init(const DruString& name, CoMazSes* session, unsigned flags) override;
    // 1 when the wizard finished, else 0.
    int Backup() override;

    CStringList* GetTsBackupList();

    // The choices the pages hold now. A host keeps them, and hands them to
    // a new object with TakeChoices, so that its pages show them as a later
    // run on the same object would: the entries are made anew from the
    // names, and a destination kind out of range is the directory.
    SorvBackupChoices GetChoices() const;
    void TakeChoices(const SorvBackupChoices& choices);

    // The chosen entries: appended in the order chosen; removing or adding a
    // datafile acts on every entry of the name.
    SORV_INTERNAL void AddTsEntry(const DruString& name);
    SORV_INTERNAL void RemoveTsEntry(const DruString& name);
    SORV_INTERNAL void AddTsDatafile(const DruString& tablespace, const DruString& datafile);
    SORV_INTERNAL void ClearTsDatafiles();
    // Whether an entry has exactly this name.
    SORV_INTERNAL bool HasTsEntry(const DruString& name) const;
    // Whether the mode chosen on page 1 keeps the tablespace of this name out
    // of the backup: with the database up, SYSTEM cannot be taken offline.
    // Finish refuses such a choice, and a host choosing every tablespace
    // leaves these out; inline, so that a host reads the one rule.
    SORV_INTERNAL bool ModeForbids(const DruString& name) const { return m_dbUp && !m_tsOnline && name == "SYSTEM"; }

    // Shows message number of facility "QRB" with a single OK button; the
    // second form fills the message's one placeholder with argument.
    SORV_INTERNAL void ShowMessage(unsigned number);
    SORV_INTERNAL void ShowMessage(unsigned number, const DruString& argument);

    // The wizard state (pages write it, the finish step and the writer read
    // it). Each page shows what it holds when it is shown: a first run
    // starts with the database up, the tablespaces online, the directory
    // chosen and no script file (page 5 proposes one).
    CObList m_tsEntryList; // owned SorvTsEntry records
    int m_tsOnline;
    int m_dbUp;
    CStringList m_tsBackupList; // the host's; the module never touches it
    DruString m_tapeDevice;
    DruString m_directory;
    DruString m_command;
    int m_destType; // 0 tape, 1 directory, 2 command
    DruString m_scriptFile;
    DruString m_dbState;
    DruString m_tsState;
    DruString m_destination;
    DruString m_copyProc;

private:
    SORV_INTERNAL void DeleteEntries();

    // Where each name's entries sit in m_tsEntryList, in list order, so that
    // the operations by name do not walk the list: the entries change only
    // through the operations above.
    std::unordered_map<std::string, std::vector<POSITION>> m_entriesByName;
    // The name AddTsDatafile found last, with its entries: the finish step
    // adds a tablespace's datafiles one after another. Only removals move
    // the map's elements, and they let go of it.
    const std::string* m_lastName = nullptr;
    std::vector<POSITION>* m_lastEntries = nullptr;
};
