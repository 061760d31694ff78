#pragma once
// The session of a scenario run: the real session, telling the run each
// statement it sends to the instance, and each the instance refuses.

#include <functional>
#include <string>

#include "lumsql/comazses.h"

class RecordingSession : public CoMazSes {
public:
    using CoMazSes::CoMazSes;

    // Told after each statement: its text, and the refusal (empty when sent).
    std::function<void(const std::string& statement, const std::string& refusal)> onStatement;

    short DoVoidSQLAction(const CString& key, LumParamSet* in, LumParamSet* out) override;
};
