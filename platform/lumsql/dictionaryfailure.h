#pragma once
// Why the dictionary could not be used, told by its real cause: another
// program holding it is no damage, and a folder closed to this user is
// neither, so only a dictionary that is not one (or not of this layout)
// gets the advice to restore it or make a new instance.

#include <string>

struct sqlite3;

namespace lumdb {

// Refuses the use of the dictionary at path; what says what was found (the
// database's own text, or a layout fault when the database reported none).
[[noreturn]] void RefuseDictionary(sqlite3* db, const std::string& path, const std::string& what);

// Refuses a dictionary found damaged (what: how) with the advice that keeps
// the data: restore it, or make a new instance elsewhere.
[[noreturn]] void RefuseDamagedDictionary(const std::string& path, const std::string& what);

// The sentence for a dictionary that another program holds, or empty when
// the last failure on db had another cause.
std::string HeldByAnotherProgram(sqlite3* db);

// The sentence for a dictionary whose last failure on db says it is damaged,
// or (preparing one of the console's own statements) not of this layout,
// such as a table gone; empty for any other cause.
std::string DamagedDictionary(sqlite3* db, bool preparing);

} // namespace lumdb
