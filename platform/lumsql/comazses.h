#pragma once
// The database session: runs statements of the SQL repository by key with
// an ordered list of parameter texts on the embedded instance. Any failure
// (unknown key, bad parameter, refusal by the instance) raises
// COleDispatchException whose description a person can act on. Every action
// sent to the instance is written to the session's journal; of the previews,
// the latest of each key is kept.

#include <memory>
#include <string>
#include <vector>

#include "lumsql/lumdataset.h"
#include "lumsql/luminstance.h"
#include "lumsql/lumjournal.h"
#include "lumsql/lumparamset.h"
#include "lumsql/lumrepository.h"

class CoMazSes {
public:
    CoMazSes(std::shared_ptr<const LumRepository> repository, std::shared_ptr<LumInstance> instance);
    virtual ~CoMazSes();
    CoMazSes(const CoMazSes&) = delete;
    CoMazSes& operator=(const CoMazSes&) = delete;

    // Runs the query under key and stores a new data set in rows; the
    // caller deletes it. The status result is always 0.
    virtual short DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* out);
    // Runs the statement under key.
    virtual short DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* out);
    // Puts into text exactly the statement DoVoidSQLAction would send.
    virtual short DoSQLActionText(const CString& key, DruString& text, LumParamSet* in, LumParamSet* out);
    // The instance's name.
    virtual short GetSessionName(DruString& name);

    // The actions sent to the instance (queries and statements), oldest
    // first, within the journal's bound; GetForgottenCount tells how many
    // earlier ones were let go.
    const std::vector<LumJournalEntry>& GetJournal() const { return m_journal.Sent(); }
    std::size_t GetForgottenCount() const { return m_journal.Forgotten(); }
    // The latest preview of key (of any key when empty), or null.
    const LumJournalEntry* GetLastPreview(const std::string& key = {}) const { return m_journal.LastPreview(key); }
    void ClearJournal() { m_journal.Clear(); }

    LumInstance& Instance() const { return *m_instance; }
    const LumRepository& Repository() const { return *m_repository; }

private:
    std::shared_ptr<const LumRepository> m_repository;
    std::shared_ptr<LumInstance> m_instance;
    LumJournal m_journal;
    const LumRepositoryEntry* m_lastStatement = nullptr; // the latest preview's, in m_repository
};
