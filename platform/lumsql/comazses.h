#pragma once
// The database session: runs statements of the SQL repository by key with
// an ordered list of parameter texts on the embedded instance. Any failure
// (unknown key, bad parameter, refusal by the instance) raises
// COleDispatchException whose description a person can act on. Every action
// is written to the session's journal.

#include <memory>
#include <string>
#include <vector>

#include "lumsql/lumdataset.h"
#include "lumsql/luminstance.h"
#include "lumsql/lumparamset.h"
#include "lumsql/lumrepository.h"

struct LumJournalEntry {
    enum class Kind { Data, Void, Text };
    Kind kind = Kind::Void;
    DruString key;
    std::vector<DruString> parameters;
    DruString text; // the rendered statement or query
    bool ok = false;
    DruString error; // the description raised, when not ok
};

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

    const std::vector<LumJournalEntry>& GetJournal() const { return m_journal; }
    void ClearJournal() { m_journal.clear(); }

    LumInstance& Instance() const { return *m_instance; }
    const LumRepository& Repository() const { return *m_repository; }

private:
    std::shared_ptr<const LumRepository> m_repository;
    std::shared_ptr<LumInstance> m_instance;
    std::vector<LumJournalEntry> m_journal;
};
