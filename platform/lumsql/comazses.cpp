#include "lumsql/comazses.h"

#include <exception>

#include "toolkit/exceptions.h"

namespace {

std::vector<DruString> ParametersOf(const LumParamSet* in)
{
    std::vector<DruString> parameters;
    for (int i = 0; in && i < in->GetCount(); ++i)
        parameters.push_back(in->GetItem(i));
    return parameters;
}

// Runs one action and writes it to the journal whatever its outcome; a
// failure that is not the session's own exception reaches the caller as one.
template <class Action>
void Journaled(LumJournal& journal, LumJournalEntry::Kind kind, const CString& key, const LumParamSet* in,
               Action&& action)
{
    LumJournalEntry entry;
    entry.kind = kind;
    entry.key = key;
    entry.parameters = ParametersOf(in);
    try {
        action(entry.text);
        entry.ok = true;
        journal.Record(std::move(entry));
    } catch (const COleDispatchException& failure) {
        entry.error = failure.m_strDescription;
        journal.Record(std::move(entry));
        throw;
    } catch (const std::exception& failure) {
        const COleDispatchException dispatch(CString("The action '" + key.str() +
                                                     "' failed unexpectedly: " + failure.what() +
                                                     ". Try again; if it fails again, restart the console."));
        entry.error = dispatch.m_strDescription;
        journal.Record(std::move(entry));
        throw dispatch;
    }
}

} // namespace

CoMazSes::CoMazSes(std::shared_ptr<const LumRepository> repository, std::shared_ptr<LumInstance> instance)
    : m_repository(std::move(repository)), m_instance(std::move(instance))
{
}

CoMazSes::~CoMazSes() = default;

short CoMazSes::DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* /*out*/)
{
    rows = nullptr;
    Journaled(m_journal, LumJournalEntry::Kind::Data, key, in, [&](DruString& text) {
        const LumBoundQuery query = m_repository->Bind(key, in);
        text = CString(query.sql);
        rows = new LumDataSet(key, m_instance->Query(query));
    });
    return 0;
}

short CoMazSes::DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* /*out*/)
{
    Journaled(m_journal, LumJournalEntry::Kind::Void, key, in, [&](DruString& text) {
        text = CString(m_repository->Render(key, in));
        m_instance->Execute(text.str());
    });
    return 0;
}

short CoMazSes::DoSQLActionText(const CString& key, DruString& text, LumParamSet* in, LumParamSet* /*out*/)
{
    // The preview comes from the very rendering DoVoidSQLAction executes.
    Journaled(m_journal, LumJournalEntry::Kind::Text, key, in, [&](DruString& rendered) {
        rendered = CString(m_repository->Render(key, in));
        text = rendered;
    });
    return 0;
}

short CoMazSes::GetSessionName(DruString& name)
{
    name = CString(m_instance->Name());
    return 0;
}
