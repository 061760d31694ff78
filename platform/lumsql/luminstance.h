#pragma once
// The embedded database instance: a folder holding the dictionary
// (dictionary.db, SQLite) and the datafiles as small real files
// (datafiles/). It runs the repository's queries on the dictionary and
// executes the statement language with the rules a server enforces, each
// statement in one transaction. Every refusal raises COleDispatchException
// with a description that says what is wrong and what to do.
//
// Statement language (keywords in capitals, literals in single quotes with
// '' for a quote inside, numbers decimal):
//   CREATE LOG GROUP <n> MEMBERS (<literal>, ...) [SIZE <n>K|M | REUSE]
//   ADD LOG MEMBERS <literal>, ... [REUSE] TO LOG GROUP <n>
//   DROP LOG GROUP <n>
//   RENAME LOG MEMBER <literal> TO <literal>
//   DROP LOG MEMBER <literal>
//   COMMIT
//   CLOSE INSTANCE [BY PROCESS <n>]
//   OPEN INSTANCE
//   SET TABLESPACE <literal> OFFLINE [BY PROCESS <n>]
//   SET TABLESPACE <literal> ONLINE
//   BEGIN BACKUP OF TABLESPACE <literal> [BY PROCESS <n>]
//   END BACKUP OF TABLESPACE <literal>
//
// Rules: a group number is used once and is positive; a group has at least
// one member; a member file name is not empty and belongs to one group only
// (nor twice to one); a new group needs a positive size unless it reuses
// its files; the instance keeps at least two groups; every group keeps at
// least one member; an unknown group or file is an error. A group made with
// REUSE records size 0: its files are taken as they are.
//
// The states are for a backup: while the instance is closed, every query
// and statement but OPEN INSTANCE is refused with "the instance is closed
// for a backup"; a tablespace goes offline or into backup from online
// only, and back from that state only; SYSTEM is never taken offline.
// BY PROCESS records the backup run that set the state.

#include <memory>
#include <string>
#include <vector>

#include "lumsql/lumdataset.h"
#include "lumsql/lumrepository.h"

struct sqlite3;
struct sqlite3_stmt;
namespace lumdb {
class StatementCache;
class ReadTransaction;
} // namespace lumdb

// The size of a demo instance. The default is the small demo below; any
// other shape is a generated one for trying scale: tablespace 1 is
// SYSTEM, the rest TS000002 and on, each with the same number of
// datafiles, which are empty files so that a big instance costs no disk.
struct LumDemoShape {
    long long tablespaces = 0;            // 0: SYSTEM, USERS, TOOLS, INDX
    long long datafilesPerTablespace = 0; // 0: one to three, as the demo has them
    long long groups = 3;
    long long membersPerGroup = 2;

    bool IsSmallDemo() const;
    // Empty when the shape can be made, else what is wrong and what to give.
    std::string Problem() const;
};

class LumInstance {
public:
    struct LogGroup {
        long long number = 0;
        long long sizeKb = 0;
        std::vector<std::string> members;
    };
    struct Tablespace {
        std::string name;
        std::vector<std::string> datafiles; // paths as the dictionary holds them
        std::string status = "ONLINE";      // ONLINE, OFFLINE or BACKUP
        long long statusProcess = 0;        // the backup run that set it, 0 for none
    };
    struct State {
        bool open = true;
        long long process = 0; // the backup run that closed it, 0 for none
    };

    using DemoShape = LumDemoShape;

    // Opens an existing instance; a missing or damaged folder raises
    // COleDispatchException.
    static std::shared_ptr<LumInstance> Open(const std::string& folder);
    // Creates the demo instance in folder (which must not hold one yet):
    // log groups 1 to 3 of 1024 K with two members each, tablespaces
    // SYSTEM, USERS, TOOLS and a fourth one with one to three datafiles.
    static std::shared_ptr<LumInstance> CreateDemo(const std::string& folder, const std::string& name,
                                                   const DemoShape& shape = {});
    // Replaces the instance in folder with a new demo instance. The folder
    // must hold an instance that opens; the new one is built beside it and
    // swapped in, and only what the old instance consists of (its dictionary
    // and the datafiles it lists inside the folder) is removed. Whatever
    // fails, the old instance is left as it was.
    static std::shared_ptr<LumInstance> ReplaceWithDemo(const std::string& folder, const std::string& name,
                                                        const DemoShape& shape = {});
    static bool Exists(const std::string& folder);

    ~LumInstance();
    LumInstance(const LumInstance&) = delete;
    LumInstance& operator=(const LumInstance&) = delete;

    const std::string& Name() const { return m_name; }
    const std::string& Folder() const { return m_folder; }

    std::vector<LumDataSet::Row> Query(const LumBoundQuery& query);
    // Refused while a read is held (below).
    void Execute(const std::string& statement);

    // One read of the dictionary, held until the object goes: the queries
    // meanwhile see one state, and the file is locked and checked once for
    // all of them rather than once each (most of a small query's cost).
    // Writers in other processes wait for it, so it is for queries that run
    // one after another with no one waited for in between.
    class HeldRead {
    public:
        ~HeldRead();
        HeldRead(const HeldRead&) = delete;
        HeldRead& operator=(const HeldRead&) = delete;

    private:
        friend class LumInstance;
        explicit HeldRead(LumInstance& instance);
        LumInstance& m_instance;
        std::unique_ptr<lumdb::ReadTransaction> m_reading;
        // The instance was found open in this read: it cannot close before the read ends.
        bool m_foundOpen = false;
    };
    std::unique_ptr<HeldRead> HoldRead();

    std::vector<LogGroup> LogGroups();
    std::vector<Tablespace> Tablespaces();
    // Read also while the instance is closed, for whoever shows or puts back the states.
    State CurrentState();

private:
    LumInstance(std::string folder, sqlite3* db);
    // Creates the demo's files in folder, its datafiles recorded at their
    // place below home, where they will be used.
    static std::shared_ptr<LumInstance> BuildDemo(const std::string& folder, const std::string& home,
                                                  const std::string& name, const DemoShape& shape);

    // Checks a query text once, when it is first prepared.
    static void CheckQueryText(const LumBoundQuery& query, sqlite3_stmt* stmt, const char* tail);

    std::string m_folder;
    std::string m_name;
    sqlite3* m_db = nullptr;
    std::unique_ptr<lumdb::StatementCache> m_statements; // finalized before m_db is closed
    HeldRead* m_heldRead = nullptr;
};
