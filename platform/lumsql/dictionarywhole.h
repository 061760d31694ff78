#pragma once
// Whether the dictionary's file is as long as its own header says. The
// database reads a file cut short by a byte or a page without an error,
// the rows of its last page simply missing (a tablespace without its first
// datafile, and a backup planned from that listing would leave the file out
// and still say it is complete), so the instance checks it when it opens.

#include <string>

struct sqlite3;

namespace lumdb {

// Empty when the main file of db is whole, else what is wrong with it, as
// the end of "The dictionary ... cannot be used: ". Call it while a read of
// db is under way, so that a journal left by a crash has been rolled back
// and no writer can change the file meanwhile.
std::string DictionaryFileProblem(sqlite3* db);

} // namespace lumdb
