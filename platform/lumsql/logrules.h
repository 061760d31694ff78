#pragma once
// The rules of the redo log statements: each statement is checked against
// the dictionary before anything is written, so that a refusal says which
// rule it breaks. Runs inside the caller's transaction.

#include "lumsql/statementparser.h"

namespace lumdb {
class StatementCache;
}

void ApplyLogStatement(lumdb::StatementCache& statements, const LumStatement& statement);
