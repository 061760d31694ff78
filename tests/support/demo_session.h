#pragma once
// A real embedded demo instance in a temporary folder with a session on it,
// and a session that wraps the real one to make chosen actions fail.

#include <map>
#include <memory>
#include <string>

#include "lumsql/comazses.h"
#include "support/tempdir.h"

class DemoInstance {
public:
    explicit DemoInstance(const std::string& name = "DEMO");

    TempDir& folder() { return m_folder; }
    std::shared_ptr<LumInstance> instance() const { return m_instance; }
    std::shared_ptr<const LumRepository> repository() const { return m_repository; }

private:
    TempDir m_folder;
    std::shared_ptr<const LumRepository> m_repository;
    std::shared_ptr<LumInstance> m_instance;
};

// The real session, except that actions under a chosen key raise the
// session's dispatch exception (or, for the "other" kind, an exception of
// the toolkit's family that is not a dispatch exception) instead of running,
// or, for the "empty" kind, a query under the key returns no rows.
class FaultySession : public CoMazSes {
public:
    enum class Fault { Dispatch, Other, Empty };

    explicit FaultySession(const DemoInstance& demo);

    void Fail(const std::string& key, const std::string& description = "injected failure",
              Fault fault = Fault::Dispatch);
    void Heal(const std::string& key) { m_faults.erase(key); }

    short DoDataSQLAction(const CString& key, LumDataSet*& rows, LumParamSet* in, LumParamSet* out) override;
    short DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* out) override;
    short DoSQLActionText(const CString& key, DruString& text, LumParamSet* in, LumParamSet* out) override;

private:
    void MaybeFail(const CString& key) const;

    std::map<std::string, std::pair<std::string, Fault>> m_faults;
};
