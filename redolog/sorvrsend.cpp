#include "redolog/sorvrsend.h"

#include "dru/drumsgdlg.h"
#include "module/sorvcatch.h"
#include "module/sorvsession.h"
#include "toolkit/desktop.h"

static const char THIS_FILE[] = "sorvrsend";

KelResult SorvSendRedoLogStatement(KelSessObject& object, const char* action, LumParamSet* params,
                                   KelResult::KelErrorCause cause)
{
    KelResult result = KelResult::SUCCESS();
    try {
        SorvSessionOf(object).DoVoidSQLAction(action, params, nullptr);
    } catch (COleDispatchException& e) {
        SORV_CHECK_CAUGHT(e, COleDispatchException);
        result.SetFailure(e.m_strDescription, cause, 0);
    } catch (CException& e) {
        SORV_CHECK_CAUGHT(e, CException);
        result.SetFailure("Unknown exception type caught.\n", KelResult::kelCauseGeneral, 0);
    }
    return result;
}

KelResult SorvDropRedoLogObject(KelSessObject& object, unsigned question, const char* action)
{
    DruString format;
    format.LoadMessage(question, "QRB", 0);
    DruString text;
    text.Format(format, object.GetName());
    const int answer = DruMsgDlg(text, MB_YESNO | MB_ICONQUESTION).DoModal();

    SorvWaitCursor wait(object);
    if (answer != IDYES) {
        KelResult declined;
        declined.SetFailure(DruString(), KelResult::kelCauseNotConfirmed, 0);
        return declined;
    }
    LumParamSet in;
    in.AddItem(object.GetName());
    return SorvSendRedoLogStatement(object, action, &in, KelResult::kelCauseStatement);
}
