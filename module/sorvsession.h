#pragma once
// The session calls the module's objects share: the object's session, and
// a query whose data set is deleted by its holder.

#include <memory>

#include "kel/kelobject.h"
#include "lumsql/comazses.h"

// The object's session; an object that was never bound to one raises the
// session's dispatch exception, so every caller meets it as a failed action.
CoMazSes& SorvSessionOf(const KelSessObject& object);

// Runs the data action under key; the returned set is never null.
std::unique_ptr<LumDataSet> SorvQuery(const KelSessObject& object, const char* key, LumParamSet* in);

// Shows the wait cursor for a scope, so that it ends on every path.
class SorvWaitCursor {
public:
    explicit SorvWaitCursor(CCmdTarget& target) : m_target(target) { m_target.BeginWaitCursor(); }
    ~SorvWaitCursor() { m_target.EndWaitCursor(); }
    SorvWaitCursor(const SorvWaitCursor&) = delete;
    SorvWaitCursor& operator=(const SorvWaitCursor&) = delete;

private:
    CCmdTarget& m_target;
};
