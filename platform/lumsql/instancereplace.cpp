// Replacing an instance with a new demo instance without ever being left
// with neither: the new one is made in a hidden folder beside the old one's
// files, the two are swapped by renames, and only then is the old one
// removed. A folder that does not hold an instance is never touched.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "lumsql/dictionarydb.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

using lumdb::Fail;

namespace {

constexpr const char* kDictionaryName = "dictionary.db";

// A new hidden folder inside home, for one step of the replacement.
fs::path HiddenFolder(const std::string& home, const char* purpose)
{
    std::string pattern = (fs::path(home) / (std::string(".") + purpose + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data()))
        Fail("The instance in '" + home + "' could not be replaced: no working folder could be made in it (" +
             std::error_code(errno, std::generic_category()).message() +
             "). Check that you may write to the instance folder. The instance was left as it was.");
    return pattern;
}

bool Inside(const fs::path& path, const fs::path& home)
{
    const fs::path relative = path.lexically_normal().lexically_relative(home);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The files the instance consists of: its dictionary with the journal files
// the database may keep beside it, and the datafiles it lists inside home.
std::vector<fs::path> PartsOf(LumInstance& instance)
{
    const fs::path home = instance.Folder();
    std::vector<fs::path> parts;
    std::error_code error;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const fs::path file = home / (std::string(kDictionaryName) + suffix);
        if (fs::exists(fs::symlink_status(file, error)))
            parts.push_back(file);
    }
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        for (const std::string& datafile : tablespace.datafiles) {
            if (Inside(datafile, home) && fs::exists(fs::symlink_status(datafile, error)))
                parts.push_back(fs::path(datafile).lexically_normal());
        }
    }
    return parts;
}

std::vector<fs::path> FilesBelow(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory())
            files.push_back(entry.path());
    }
    return files;
}

// Puts a file's or folder's contents on the disk: the new instance was
// made without waiting for the disk, and it must outlive the old one.
bool Synced(const fs::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

// The renames made so far, so that a failed replacement can put every file
// back where it was.
class Renames {
public:
    void Move(const fs::path& from, const fs::path& to)
    {
        std::error_code error;
        if (fs::exists(fs::symlink_status(to, error)))
            throw fs::filesystem_error("a file of that name is there already, and it is not the old instance's", to,
                                       std::make_error_code(std::errc::file_exists));
        fs::create_directories(to.parent_path());
        fs::rename(from, to);
        m_done.emplace_back(from, to);
    }
    // False when a file could not be put back.
    bool Undo() noexcept
    {
        bool all = true;
        for (auto it = m_done.rbegin(); it != m_done.rend(); ++it) {
            std::error_code error;
            fs::rename(it->second, it->first, error);
            all = all && !error;
        }
        m_done.clear();
        return all;
    }

private:
    std::vector<std::pair<fs::path, fs::path>> m_done;
};

struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd()
    {
        std::error_code ignored;
        if (!folder.empty())
            fs::remove_all(folder, ignored);
    }
};

} // namespace

std::shared_ptr<LumInstance> LumInstance::ReplaceWithDemo(const std::string& folder, const std::string& name,
                                                          const DemoShape& shape)
{
    std::string home;
    std::vector<fs::path> oldParts;
    {
        std::shared_ptr<LumInstance> old;
        try {
            old = Open(folder);
        } catch (const COleDispatchException& e) {
            Fail("The folder '" + folder + "' was not replaced, because it does not hold an instance that opens: " +
                 e.m_strDescription.str() + " Only an instance is replaced; nothing was removed.");
        }
        home = old->Folder();
        oldParts = PartsOf(*old);
    } // closed here, so that its files can be moved

    RemovedAtEnd stage{HiddenFolder(home, "new-instance")};
    BuildDemo(stage.folder.string(), home, name, shape).reset();
    const std::vector<fs::path> newParts = FilesBelow(stage.folder);
    // The new dictionary reaches the disk before the old one may go; a demo's datafiles can be made again.
    if (!Synced(stage.folder / kDictionaryName))
        Fail("The new instance's dictionary could not be written to the disk. Check the disk that holds the "
             "instance folder. The instance was left as it was.");

    RemovedAtEnd aside{HiddenFolder(home, "old-instance")};
    Renames renames;
    try {
        for (const fs::path& part : oldParts)
            renames.Move(part, aside.folder / part.lexically_relative(home));
        for (const fs::path& part : newParts)
            renames.Move(part, fs::path(home) / part.lexically_relative(stage.folder));
    } catch (const fs::filesystem_error& e) {
        const std::string cause = e.path1().string() + ": " + e.code().message();
        if (!renames.Undo()) {
            const std::string kept = aside.folder.string();
            aside.folder.clear();
            Fail("The instance in '" + home + "' could not be replaced (" + cause +
                 "), and not every file of the old instance could be put back: they are in '" + kept +
                 "'. Move them back into the instance folder before using it.");
        }
        Fail("The instance in '" + home + "' could not be replaced (" + cause +
             "). The old instance was left as it was.");
    }
    // The renames themselves reach the disk with the folders that hold them.
    Synced(home);
    Synced(fs::path(home) / "datafiles");
    return Open(home);
}
