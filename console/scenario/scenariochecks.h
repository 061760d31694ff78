#pragma once
// The checks of a scenario against the run at the point they are reached.

#include <optional>
#include <string>
#include <vector>

#include "console/scenario/scenario.h"

class CWnd;
class DesktopTranscript;
class LumInstance;

struct CheckContext {
    const DesktopTranscript& transcript;
    CWnd* front; // the page in front, or null
    LumInstance& instance;
    std::optional<int> result;            // of the last start
    const std::vector<std::string>& sent; // the statements sent so far
    size_t& messagesSeen;                 // messages looked at by earlier checks
};

// Empty when the check holds; else "expected ..., seen ...". Throws
// ScenarioError-worthy faults (a control not on the page) as std::invalid_argument.
std::optional<std::string> Mismatch(const ScenarioCheck& check, CheckContext& context);
