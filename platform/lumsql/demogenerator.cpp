/*
 * Builds a demo instance twice over: as rows in the dictionary and as datafiles on disk. The shape
 * is checked first, then one plan computes the names and counts that both sides use, so a recorded
 * path and the file made for it agree. Worker threads make the files while the calling thread
 * inserts the rows; the workers share only the plan, which they read, and the first failure, which
 * a mutex guards. Waiting for the workers comes last and turns that failure into an exception.
 */
#include "lumsql/demogenerator.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "lumsql/dictionarydb.h"
#include "toolkit/failure_text.h"

namespace fs = std::filesystem;

namespace lumdb {

namespace {

constexpr std::array<const char*, 4> kDemoTablespaces = {"SYSTEM", "USERS", "TOOLS", "INDX"};
// Matched by position with the names above: SYSTEM gets 2 files, USERS 1, TOOLS 1 and INDX 3, so
// the small demo has 7. Both arrays must keep the same length and order.
constexpr std::array<long long, 4> kDemoDatafileCounts = {2, 1, 1, 3};
// A generated instance keeps its datafiles in folders of this many
// tablespaces each: files in one folder are made one after another (the
// folder is locked while a name is added), in several folders at once.
constexpr long long kTablespacesPerFolder = 1000;
constexpr long long kMostTablespaces = 1000000;
// Bounds both the files of one tablespace and the total over all tablespaces; kMostMembers does
// the same for the members of one group and of all groups.
constexpr long long kMostDatafiles = 2000000;
constexpr long long kMostGroups = 100000;
constexpr long long kMostMembers = 1000000;

std::string Padded(long long number, int width)
{
    // A number wider than width is kept whole: 7 at width 2 gives "07", 123 stays "123".
    std::string digits = std::to_string(number);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return digits;
}

int Digits(long long number) { return static_cast<int>(std::to_string(number).size()); }

// Names and counts of one shape, computed the same way by the rows and by
// the files.
class Plan {
public:
    // The widths are minimums that grow with the counts, so numbers of one kind have equal length
    // and their names sort in numeric order: 150 groups give redo001 to redo150. m_nameWidth is
    // computed from m_tablespaces, which must therefore stay declared before it.
    explicit Plan(const LumInstance::DemoShape& shape)
        : m_shape(shape), m_tablespaces(shape.tablespaces > 0 ? shape.tablespaces : 4),
          m_nameWidth(std::max(6, Digits(m_tablespaces))),
          m_fileWidth(std::max(2, Digits(shape.datafilesPerTablespace))),
          m_memberWidth(std::max(2, Digits(shape.groups)))
    {
    }

    long long Tablespaces() const { return m_tablespaces; }
    bool Small() const { return m_shape.IsSmallDemo(); }

    std::string TablespaceName(long long index) const // from 1
    {
        // A generated instance also starts with the four demo names; the fifth tablespace is the
        // first numbered one, TS000005.
        if (index <= static_cast<long long>(kDemoTablespaces.size()))
            return kDemoTablespaces[static_cast<size_t>(index - 1)];
        return "TS" + Padded(index, m_nameWidth);
    }
    long long DatafileCount(long long index) const
    {
        // A count given in the shape applies to every tablespace. With 0, the first four take the
        // demo's counts and later ones get 2 each.
        if (m_shape.datafilesPerTablespace > 0)
            return m_shape.datafilesPerTablespace;
        return index <= static_cast<long long>(kDemoDatafileCounts.size())
                   ? kDemoDatafileCounts[static_cast<size_t>(index - 1)]
                   : 2;
    }
    // The folder below datafiles/ that holds a tablespace's files: none for
    // the small demo.
    std::string FolderOf(long long index) const
    {
        // Tablespaces 1 to 1000 go to "000", 1001 to 2000 to "001". MakeFolder relies on this same
        // division when it works out a folder's range.
        return Small() ? std::string() : Padded((index - 1) / kTablespacesPerFolder, 3);
    }
    std::string DatafileName(const std::string& tablespace, long long file) const
    {
        std::string name = tablespace;
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        return name + Padded(file, m_fileWidth) + ".dbf";
    }
    std::string MemberName(long long group, long long member) const
    {
        // Up to 26 members get a letter, so member 2 of group 1 is redo01b.log. With 30 members it
        // is redo01_02.log, where the underscore keeps the group and member numbers apart.
        const std::string suffix = m_shape.membersPerGroup <= 26 ? std::string(1, static_cast<char>('a' + member - 1))
                                                                 : std::string("_").append(Padded(member, Digits(m_shape.membersPerGroup)));
        return "redo" + Padded(group, m_memberWidth) + suffix + ".log";
    }

private:
    // Held by reference, so the shape must outlive the plan.
    const LumInstance::DemoShape& m_shape;
    long long m_tablespaces;
    int m_nameWidth;
    int m_fileWidth;
    int m_memberWidth;
};

// The small demo's datafiles say what they are, so that a copy can be told
// apart; a generated instance's are empty, so that a big one costs no disk.
std::string DatafileContent(const std::string& instance, const std::string& tablespace, const std::string& file)
{
    std::string content =
        "SORV datafile\ninstance: " + instance + "\ntablespace: " + tablespace + "\nfile: " + file + "\n";
    // Whole lines are added, so the content ends at 512 bytes or slightly more.
    while (content.size() < 512)
        content += "................................................................\n";
    return content;
}

// Creates the datafiles on several threads, one folder each at a time,
// while the dictionary's rows are written; keeps the first failure.
class DatafileMaker {
public:
    DatafileMaker(const Plan& plan, std::string root, std::string instance)
        : m_plan(plan), m_root(std::move(root)), m_instance(std::move(instance))
    {
    }

    void Start()
    {
        // Rounded up, so that a last, partly filled folder counts: 2500 tablespaces need 3
        // folders.
        const long long folders = (m_plan.Tablespaces() + kTablespacesPerFolder - 1) / kTablespacesPerFolder;
        // hardware_concurrency may return 0 when the number is unknown, which the clamp raises to
        // 1. There is at least one folder, so the upper bound never falls below the lower.
        const long long threads =
            std::clamp<long long>(std::thread::hardware_concurrency(), 1, std::min<long long>(folders, 8));
        for (long long thread = 0; thread < threads; ++thread)
            m_threads.emplace_back([this, thread, threads, folders] {
                // Nothing may leave a thread's entry: it would end the program.
                try {
                    // Each thread takes every threads-th folder: with 3 threads, thread 1 makes
                    // folders 1, 4, 7 and so on. No folder is shared, so the workers need no lock
                    // for the disk work.
                    for (long long folder = thread; folder < folders; folder += threads)
                        MakeFolder(folder);
                } catch (...) {
                    Record("The datafiles could not be made: " + CurrentFailureText());
                }
            });
    }

    // Waits for every thread; a failure raises COleDispatchException.
    void Finish()
    {
        // Only after the joins can m_failure be read without the mutex.
        for (std::thread& thread : m_threads)
            thread.join();
        // The destructor joins whatever is left in the list, and joining a thread twice would
        // throw.
        m_threads.clear();
        if (!m_failure.empty())
            Fail(m_failure);
    }

    // Covers an exception raised between Start and Finish, such as a refused insert: destroying a
    // thread that is still joinable would end the program, and the workers still use this object
    // and the plan.
    ~DatafileMaker()
    {
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    void MakeFolder(long long folder)
    {
        // Folder 2 covers tablespaces 2001 to 3000, cut off at the last one that exists.
        const long long first = folder * kTablespacesPerFolder + 1;
        const long long last = std::min(m_plan.Tablespaces(), first + kTablespacesPerFolder - 1);
        const std::string path = (fs::path(m_root) / m_plan.FolderOf(first)).string();
        // mkdir makes one level only, so the parent folder must already exist. A folder left by an
        // earlier attempt is accepted.
        if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
            return Failed(path, errno);
        // Names are made relative to the open folder, so the path is looked up once.
        const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir < 0)
            return Failed(path, errno);
        // Checked once per tablespace, so a failure in one thread soon ends the others too.
        for (long long index = first; index <= last && !Stopped(); ++index) {
            const std::string tablespace = m_plan.TablespaceName(index);
            for (long long file = 1; file <= m_plan.DatafileCount(index); ++file) {
                const std::string name = m_plan.DatafileName(tablespace, file);
                if (!MakeFile(dir, name, tablespace)) {
                    Failed((fs::path(path) / name).string(), errno);
                    // Leaves only the inner loop; the failure just recorded makes Stopped() end
                    // the outer one, and the folder's descriptor is still closed below.
                    break;
                }
            }
        }
        ::close(dir);
    }

    // A link planted at a datafile's name is not followed; an earlier
    // attempt's file is taken over.
    bool MakeFile(int dir, const std::string& name, const std::string& tablespace)
    {
        const int fd = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        bool written = true;
        if (m_plan.Small()) {
            const std::string content = DatafileContent(m_instance, tablespace, name);
            // A short write counts as a failure.
            written = ::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
        }
        const int saved = errno;
        // close comes first in the condition, so the descriptor is released even after a failed
        // write. Since close may change errno, the write's own error is restored from saved, with
        // EIO when none was set.
        if (::close(fd) != 0 || !written) {
            errno = written ? errno : (saved ? saved : EIO);
            return false;
        }
        return true;
    }

    bool Stopped()
    {
        const std::lock_guard lock(m_mutex);
        return !m_failure.empty();
    }

    void Failed(const std::string& path, int error)
    {
        Record("The datafile '" + path + "' could not be written: " + std::strerror(error) +
               ". Check that the instance folder is writable and that its disk has room.");
    }

    // Keeps the first failure.
    void Record(const std::string& failure)
    {
        const std::lock_guard lock(m_mutex);
        if (m_failure.empty())
            m_failure = failure;
    }

    const Plan& m_plan;
    std::string m_root;
    std::string m_instance;
    std::vector<std::thread> m_threads;
    std::mutex m_mutex;
    std::string m_failure;
};

void InsertGroups(StatementCache& statements, const Plan& plan, const LumInstance::DemoShape& shape)
{
    // Runs on across the groups because the column is unique in the whole table: two groups of two
    // members get 1, 2 and 3, 4.
    long long seq = 0;
    for (long long group = 1; group <= shape.groups; ++group) {
        Prepared(statements, "INSERT INTO log_group (group_no, size_kb) VALUES (?1, 1024)").Bind(1, group).Run();
        for (long long member = 1; member <= shape.membersPerGroup; ++member)
            Prepared(statements, "INSERT INTO log_member (file_name, group_no, seq) VALUES (?1, ?2, ?3)")
                .Bind(1, plan.MemberName(group, member))
                .Bind(2, group)
                .Bind(3, ++seq)
                .Run();
    }
}

void InsertTablespaces(StatementCache& statements, const Plan& plan, const std::string& root)
{
    long long seq = 0;
    std::string path;
    for (long long index = 1; index <= plan.Tablespaces(); ++index) {
        const std::string tablespace = plan.TablespaceName(index);
        Prepared(statements, "INSERT INTO tablespace (name, seq) VALUES (?1, ?2)")
            .Bind(1, tablespace)
            .Bind(2, index)
            .Run();
        const std::string folder = (fs::path(root) / plan.FolderOf(index)).string();
        for (long long file = 1; file <= plan.DatafileCount(index); ++file) {
            // The path is composed from the same plan functions as in MakeFolder, only below
            // another root; change both together.
            path = (fs::path(folder) / plan.DatafileName(tablespace, file)).string();
            Prepared(statements, "INSERT INTO datafile (file_name, tablespace, seq) VALUES (?1, ?2, ?3)")
                .Bind(1, path)
                .Bind(2, tablespace)
                .Bind(3, ++seq)
                .Run();
        }
    }
}

} // namespace

void GenerateDemo(StatementCache& statements, const std::string& buildFolder, const std::string& instanceFolder,
                  const std::string& name, const LumInstance::DemoShape& shape)
{
    // Must come before the plan, whose names and folder arithmetic rely on counts within these
    // limits.
    if (const std::string problem = shape.Problem(); !problem.empty())
        Fail(problem);
    const Plan plan(shape);
    const std::string root = (fs::path(instanceFolder) / "datafiles").string();
    Prepared(statements, "INSERT INTO instance (name) VALUES (?1)").Bind(1, name).Run();
    // Declared after plan, so it is destroyed first and its threads are joined while the plan
    // still exists.
    DatafileMaker files(plan, (fs::path(buildFolder) / "datafiles").string(), name);
    files.Start();
    InsertGroups(statements, plan, shape);
    InsertTablespaces(statements, plan, root);
    files.Finish();
}

} // namespace lumdb

// Groups and members do not matter here. Asking for 4 tablespaces explicitly already makes a
// generated instance, with empty files in folder 000.
bool LumDemoShape::IsSmallDemo() const { return tablespaces == 0 && datafilesPerTablespace == 0; }

std::string LumDemoShape::Problem() const
{
    const auto outside = [](const char* what, long long value, long long least, long long most) {
        if (value >= least && value <= most)
            return std::string();
        return "The demo instance cannot have " + std::to_string(value) + " " + what + ": give " +
               std::to_string(least) + " to " + std::to_string(most) + ".";
    };
    const long long tablespaceCount = tablespaces > 0 ? tablespaces : 4;
    // 3 is the largest count DatafileCount gives when none is asked for, so the product below is
    // an upper bound: 700000 tablespaces count as 2100000 datafiles and are refused.
    const long long perTablespace = datafilesPerTablespace > 0 ? datafilesPerTablespace : 3;
    for (const std::string& problem :
         {outside("tablespaces", tablespaces, 0, lumdb::kMostTablespaces),
          outside("datafiles per tablespace", datafilesPerTablespace, 0, lumdb::kMostDatafiles),
          // The instance keeps at least two groups, so a demo starts with two.
          outside("redo log groups", groups, 2, lumdb::kMostGroups),
          outside("members per redo log group", membersPerGroup, 1, lumdb::kMostMembers)}) {
        if (!problem.empty())
            return problem;
    }
    // Multiplied only after the single ranges have passed, so the product is at most 2000000000000
    // and cannot overflow.
    if (tablespaceCount * perTablespace > lumdb::kMostDatafiles)
        return "The demo instance cannot have " + std::to_string(tablespaceCount * perTablespace) +
               " datafiles: give fewer tablespaces or datafiles per tablespace, " + std::to_string(lumdb::kMostDatafiles) +
               " datafiles at most.";
    if (groups * membersPerGroup > lumdb::kMostMembers)
        return "The demo instance cannot have " + std::to_string(groups * membersPerGroup) +
               " redo log members: give fewer groups or members per group, " + std::to_string(lumdb::kMostMembers) +
               " members at most.";
    return {};
}
