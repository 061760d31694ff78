#include "jobs/instance_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// What the path names once every link is followed; nothing for a path that is not there.
std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::string& path)
{
    struct stat status {};
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return std::pair{status.st_dev, status.st_ino};
}

// Absolute, with the links of the part that exists resolved: the folders
// above it are then the ones the system goes through to reach it.
fs::path Resolved(const std::string& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return fs::path(path).lexically_normal();
    fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

// A member file name as the instance means it. The instance keeps the name
// as given and all of its own files in its folder, so a relative name is
// taken there, with ".." going up from wherever the folder really is.
std::string MemberPath(const std::string& instanceFolder, const std::string& name)
{
    return (fs::path(instanceFolder) / name).string();
}

} // namespace

InstanceFiles::InstanceFiles(LumInstance& instance, const std::vector<LumInstance::Tablespace>& tablespaces)
{
    const std::string& folder = instance.Folder();
    Add("the instance folder '" + folder + "'", folder);
    Add("the instance's dictionary '" + (fs::path(folder) / "dictionary.db").string() + "'",
        (fs::path(folder) / "dictionary.db").string());
    for (const LumInstance::Tablespace& tablespace : tablespaces) {
        for (const std::string& datafile : tablespace.datafiles)
            Add("the datafile '" + datafile + "' of the tablespace " + tablespace.name, datafile);
    }
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        for (const std::string& member : group.members) {
            const std::string path = MemberPath(folder, member);
            const std::string shown = path == member ? "" : " (" + Resolved(path).string() + ")";
            Add("the member file '" + member + "'" + shown + " of redo log group " + std::to_string(group.number),
                path);
        }
    }
    const std::string home = TovUtility::GetZunderHome().str();
    Add("the console's log folder '" + home + "/sysman/log'", home + "/sysman/log");
    Add("the console's script folder '" + home + "/sysman/scripts'", home + "/sysman/scripts");
}

void InstanceFiles::Add(const std::string& what, const std::string& path)
{
    const size_t index = m_what.size();
    m_what.push_back(what);
    if (const auto identity = IdentityOf(path))
        m_existing.emplace(*identity, index);
    else
        m_missing.emplace(Resolved(path).string(), index);
    // Every folder above it holds it. Datafiles share a few folders, so each
    // folder as named is resolved once; one seen before has had all above it recorded.
    const std::string folder = fs::path(path).parent_path().string();
    if (folder.empty() || !m_namedFolders.insert(folder).second)
        return;
    for (fs::path above = Resolved(folder); !above.empty() && m_seenFolders.insert(above.string()).second;
         above = above.parent_path()) {
        if (const auto identity = IdentityOf(above.string()))
            m_holders.emplace(*identity, index);
        if (above == above.parent_path())
            break;
    }
}

std::string InstanceFiles::Conflict(const std::string& path) const
{
    const fs::path resolved = Resolved(path);
    if (const auto identity = IdentityOf(path)) {
        if (const auto found = m_existing.find(*identity); found != m_existing.end())
            return "is " + m_what[found->second];
        if (const auto found = m_holders.find(*identity); found != m_holders.end())
            return "holds " + m_what[found->second];
    } else if (const auto found = m_missing.find(resolved.string()); found != m_missing.end()) {
        return "is " + m_what[found->second];
    }
    for (fs::path above = resolved.parent_path(); !above.empty(); above = above.parent_path()) {
        if (const auto identity = IdentityOf(above.string())) {
            if (const auto found = m_existing.find(*identity); found != m_existing.end())
                return "lies inside " + m_what[found->second];
        }
        // A folder that was not there when the parts were listed (the log
        // folder a first run makes meanwhile) is known by its spelling.
        if (const auto found = m_missing.find(above.string()); found != m_missing.end())
            return "lies inside " + m_what[found->second];
        if (above == above.parent_path())
            break;
    }
    return {};
}
