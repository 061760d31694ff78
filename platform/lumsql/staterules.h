#pragma once
// The rules of the state statements a backup sets and puts back: the
// instance closed or open, a tablespace online, offline or in backup.
// Each statement is checked against the dictionary before it writes, and
// runs inside the caller's transaction.

#include <string>

#include "lumsql/statementparser.h"

namespace lumdb {
class StatementCache;
}

bool IsStateStatement(const LumStatement& statement);
void ApplyStateStatement(lumdb::StatementCache& db, const LumStatement& statement);

// The refusal, while the instance is closed, of anything but OPEN INSTANCE;
// empty while it is open.
std::string ClosedInstanceRefusal(lumdb::StatementCache& db, const std::string& doing);
