#pragma once
// The rules of the redo log statements: each statement is checked against
// the dictionary before anything is written, so that a refusal says which
// rule it breaks. Runs inside the caller's transaction.

#include "lumsql/statementparser.h"

struct sqlite3;

void ApplyLogStatement(sqlite3* db, const LumStatement& statement);
