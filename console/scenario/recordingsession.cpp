#include "console/scenario/recordingsession.h"

#include "toolkit/exceptions.h"

short RecordingSession::DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* out)
{
    DruString text;
    // The text is what would be sent; a key it cannot be rendered for fails below as well.
    try {
        CoMazSes::DoSQLActionText(key, text, in, out);
    } catch (const COleDispatchException&) {
        text = key;
    }
    try {
        const short status = CoMazSes::DoVoidSQLAction(key, in, out);
        if (onStatement)
            onStatement(text.str(), {});
        return status;
    } catch (const COleDispatchException& e) {
        if (onStatement)
            onStatement(text.str(), e.m_strDescription.str());
        throw;
    }
}
