/*
 * Finds an object's session and runs keyed data actions on it, turning a missing session or a
 * missing result into a dispatch exception.
 */
#include "module/sorvsession.h"

#include "toolkit/exceptions.h"

CoMazSes& SorvSessionOf(const KelSessObject& object)
{
    CoMazSes* session = object.GetSession();
    if (!session) {
        throw COleDispatchException("The object " + object.GetName() +
                                    " is not connected to a database session. Open it from a connected instance.");
    }
    return *session;
}

std::unique_ptr<LumDataSet> SorvQuery(const KelSessObject& object, const char* key, LumParamSet* in)
{
    LumDataSet* rows = nullptr;
    SorvSessionOf(object).DoDataSQLAction(key, rows, in, nullptr);
    // The raw pointer is owned at once, so the set is deleted on every path from here.
    std::unique_ptr<LumDataSet> owned(rows);
    if (!owned)
        throw COleDispatchException(CString("The session returned no result for ") + key + ".");
    return owned;
}
