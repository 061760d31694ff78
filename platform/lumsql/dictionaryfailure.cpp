/*
 * Sorts the last error SQLite reported on a connection into held by another program, damaged or of
 * another layout, closed to this user, or failing for another reason, and words the advice to
 * match. Two functions return a sentence or an empty string for callers to build on; the other two
 * always throw.
 */
#include "lumsql/dictionaryfailure.h"

#include <sqlite3.h>

#include "lumsql/dictionarydb.h"

namespace lumdb {

std::string HeldByAnotherProgram(sqlite3* db)
{
    // Without a connection there is no error to read, so the answer is empty.
    const int code = db ? sqlite3_errcode(db) : SQLITE_OK;
    if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
        return {};
    return "Another program holds the instance; try again when it has finished.";
}

std::string DamagedDictionary(sqlite3* db, bool preparing)
{
    switch (db ? sqlite3_errcode(db) : SQLITE_OK) {
    case SQLITE_ERROR:
        // The console's own statements fail to prepare only when a table or column is missing.
        if (!preparing)
            return {};
        // While preparing, a plain SQL error is treated like damage.
        [[fallthrough]];
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
        return "The dictionary is damaged or not of this console's layout; restore it from a backup of the instance.";
    default:
        return {};
    }
}

void RefuseDamagedDictionary(const std::string& path, const std::string& what)
{
    Fail("The dictionary '" + path + "' cannot be used: " + what +
         ". Restore it from a backup of the instance, or create a new instance in an empty folder with: sorvcon "
         "--instance <folder> init-demo.");
}

void RefuseDictionary(sqlite3* db, const std::string& path, const std::string& what)
{
    if (const std::string held = HeldByAnotherProgram(db); !held.empty())
        Fail("The dictionary '" + path + "' is in use: " + held + " Nothing was changed.");
    // A null db is taken as out of memory, the case in which SQLite cannot even allocate a
    // connection, so it gets the retry advice below.
    switch (db ? sqlite3_errcode(db) : SQLITE_NOMEM) {
    case SQLITE_OK:
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR: // a table or column of the layout is missing
        // Only these codes reach the damage refusal after the switch; the other cases throw inside
        // it.
        break;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_AUTH:
        Fail("The dictionary '" + path + "' cannot be opened: " + what +
             ". Check that you may read and write the instance folder and the files in it, then try again.");
    default:
        // Memory, a full disk, an input or output error: the dictionary may be whole.
        Fail("The dictionary '" + path + "' could not be read: " + what +
             ". Try again; if it keeps failing, check the disk that holds the instance folder.");
    }
    RefuseDamagedDictionary(path, what);
}

} // namespace lumdb
