#pragma once
// The statements a redo log group or member sends on Commit and Drop, in one
// place so that both give the same failure causes for the same faults.

#include "kel/kelobject.h"
#include "kel/kelresult.h"
#include "lumsql/lumparamset.h"

// Sends the session's action with params: the instance's refusal is cause
// (kelCauseCommit on a commit), any other fault a general failure.
KelResult SorvSendRedoLogStatement(KelSessObject& object, const char* action, LumParamSet* params,
                                   KelResult::KelErrorCause cause);

// Asks the QRB question on the object's name; on Yes drops it with the
// session's action (a failure is kelCauseStatement), on No the result is
// kelCauseNotConfirmed.
KelResult SorvDropRedoLogObject(KelSessObject& object, unsigned question, const char* action);
