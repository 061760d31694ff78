#pragma once
// The rules of the redo log statements: each statement is checked against
// the dictionary before anything is written, so that a refusal says which
// rule it breaks. Runs inside the caller's transaction.

#include "lumsql/statementparser.h"

namespace lumdb {
class StatementCache;
}

// The highest redo log group number: the console's objects keep a group
// number in an int, so a higher one would come back to them as another group.
inline constexpr long long kHighestGroupNumber = 2147483647;

void ApplyLogStatement(lumdb::StatementCache& statements, const LumStatement& statement);
