#pragma once
// The files and folders no backup may write over or into: the instance's
// folder, its dictionary, every datafile and redo log member file the
// dictionary lists (a relative member name taken in the instance folder),
// and the console's log and script folders
// (<home>/sysman/log, <home>/sysman/scripts). Paths are compared by device
// and inode after their links are followed, so another spelling, a link or
// a hard link of an instance file is seen for what it is. A name that does
// not exist yet is compared by its spelling with its links resolved.

#include <sys/types.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumsql/luminstance.h"

class InstanceFiles {
public:
    // tablespaces: all of the instance's, as the dictionary lists them.
    InstanceFiles(LumInstance& instance, const std::vector<LumInstance::Tablespace>& tablespaces);

    // Empty when path is none of them, holds none of them and lies inside
    // none of them; else how it meets one, as the end of a sentence that
    // names path ("is the datafile '...' of the tablespace SYSTEM").
    std::string Conflict(const std::string& path) const;

private:
    using Identity = std::pair<dev_t, ino_t>;

    void Add(const std::string& what, const std::string& path);

    std::vector<std::string> m_what;         // "the datafile '...' of the tablespace X"
    std::map<Identity, size_t> m_existing;   // each existing part by device and inode
    std::map<std::string, size_t> m_missing; // each part not there yet, by its resolved spelling
    std::map<Identity, size_t> m_holders;    // each folder that holds a part, with the first part it holds
    std::set<std::string> m_seenFolders;     // the folders whose holders are recorded already
    std::set<std::string> m_namedFolders;    // the folders as parts name them, resolved already
};
