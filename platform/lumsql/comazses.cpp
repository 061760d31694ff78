#include "lumsql/comazses.h"

#include <exception>

#include "toolkit/exceptions.h"

namespace {

// Writes the parameters over the entry's, keeping the storage of those it has.
void CopyParameters(const LumParamSet* in, std::vector<DruString>& parameters)
{
    const size_t count = in ? static_cast<size_t>(in->GetCount()) : 0;
    parameters.resize(count);
    for (size_t i = 0; i < count; ++i)
        parameters[i] = in->GetItem(static_cast<int>(i));
}

// Runs one action, writing its outcome into entry; the failure to raise, if
// any. A failure that is not the session's own exception becomes one.
template <class Action> std::exception_ptr Outcome(LumJournalEntry& entry, const CString& key, Action&& action)
{
    try {
        action(entry.text);
        entry.ok = true;
        return nullptr;
    } catch (const COleDispatchException& failure) {
        entry.error = failure.m_strDescription;
        return std::current_exception();
    } catch (const std::exception& failure) {
        const COleDispatchException dispatch(CString("The action '" + key.str() +
                                                     "' failed unexpectedly: " + failure.what() +
                                                     ". Try again; if it fails again, restart the console."));
        entry.error = dispatch.m_strDescription;
        return std::make_exception_ptr(dispatch);
    }
}

// Runs one action and writes it to the journal whatever its outcome.
template <class Action>
void Journaled(LumJournal& journal, LumJournalEntry::Kind kind, const CString& key, const LumParamSet* in,
               Action&& action)
{
    LumJournalEntry entry;
    entry.kind = kind;
    entry.key = key;
    CopyParameters(in, entry.parameters);
    const std::exception_ptr failure = Outcome(entry, key, action);
    journal.Record(std::move(entry));
    if (failure)
        std::rethrow_exception(failure);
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
    // The preview comes from the very rendering DoVoidSQLAction executes. It
    // is asked for at every keystroke, so it is rendered over the key's
    // latest preview in place, reusing its storage.
    LumJournalEntry& entry = m_journal.PreviewOf(key);
    CopyParameters(in, entry.parameters);
    entry.ok = false;
    entry.error.Empty();
    const std::exception_ptr failure = Outcome(entry, key, [&](DruString& rendered) {
        // A person types into one field at a time: the statement is mostly the last one.
        if (!m_lastStatement || m_lastStatement->key != key.str())
            m_lastStatement = &m_repository->Statement(key);
        m_repository->Render(*m_lastStatement, in, rendered.Bytes());
    });
    if (failure) {
        entry.text.Empty();
        std::rethrow_exception(failure);
    }
    text = entry.text;
    return 0;
}

short CoMazSes::GetSessionName(DruString& name)
{
    name = CString(m_instance->Name());
    return 0;
}
