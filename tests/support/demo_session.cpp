/*
 * Supplies a demo instance in a temporary folder and a session on it whose actions can be made to
 * fail by key. Each overridden action first passes MaybeFail, which throws for a key set to fail,
 * and otherwise goes on to the real session.
 */
#include "support/demo_session.h"

#include "toolkit/exceptions.h"

namespace {
// An exception of the toolkit's family that no session raises.
class InjectedException : public CException {};
} // namespace

// m_folder is declared first, so the folder exists before the instance is created in it.
DemoInstance::DemoInstance(const std::string& name)
    : m_repository(LumRepository::LoadFromHome()), m_instance(LumInstance::CreateDemo((m_folder / name).string(), name))
{
}

FaultySession::FaultySession(const DemoInstance& demo) : CoMazSes(demo.repository(), demo.instance()) {}

void FaultySession::Fail(const std::string& key, const std::string& description, Fault fault)
{
    // A second call for the same key replaces the earlier fault.
    m_faults[key] = {description, fault};
}

void FaultySession::MaybeFail(const CString& key) const
{
    const auto found = m_faults.find(key.str());
    if (found == m_faults.end())
        return;
    // Nothing is thrown for Empty. DoDataSQLAction handles it itself; the other two actions then
    // run as usual.
    if (found->second.second == Fault::Empty)
        return;
    if (found->second.second == Fault::Other)
        throw InjectedException();
    throw COleDispatchException(found->second.first);
}

short FaultySession::DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* out)
{
    MaybeFail(key);
    if (const auto found = m_faults.find(key.str()); found != m_faults.end() && found->second.second == Fault::Empty) {
        // Columns are left empty as well as rows, and 0 is returned without the real query
        // running.
        rows = new LumDataSet(key, {});
        return 0;
    }
    return CoMazSes::DoDataSQLAction(key, rows, in, out);
}

short FaultySession::DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* out)
{
    MaybeFail(key);
    return CoMazSes::DoVoidSQLAction(key, in, out);
}

short FaultySession::DoSQLActionText(const CString& key, DruString& text, LumParamSet* in, LumParamSet* out)
{
    MaybeFail(key);
    return CoMazSes::DoSQLActionText(key, text, in, out);
}
