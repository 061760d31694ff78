/*
 * Works out which folders the console uses for its home, its data and its state, registers
 * resource modules found below the data folder, and passes trace text on to the toolkit. The home
 * and state lookups ask the process-wide overrides first, under one mutex. The home and data
 * lookups then try ZUNDER_HOME and finally the place the program runs from, where a share/sorv
 * folder tells an installed console from a build tree.
 */
#include "tov/tovutility.h"

#include "toolkit/trace.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// Reads leading digits after optional spaces and one sign, and stops at the first other character:
// " 12ab" gives 12. Null or a text without digits gives 0. A number out of range gives the nearest
// int instead of overflowing.
int TovUtility::TStrToInt(const char* text)
{
    if (!text)
        return 0;
    const char* p = text;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    // The negative limit is one larger than INT_MAX, so it needs long long. For "-2147483649" the
    // last digit would make 2147483649; it is capped at 2147483648, and the result is INT_MIN.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (value < limit)
            value = std::min(limit, value * 10 + (*p - '0'));
    }
    return static_cast<int>(negative ? -value : value);
}

namespace {

namespace fs = std::filesystem;

// An empty ZUNDER_HOME counts as unset. Trailing slashes go, so that paths can be appended, but
// "/" itself stays.
std::optional<std::string> HomeFromEnvironment()
{
    const char* home = std::getenv("ZUNDER_HOME");
    if (!home || !*home)
        return std::nullopt;
    std::string text = home;
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

// <home>/bin/<program>; "." when the program cannot be found.
fs::path ProgramHome()
{
    std::error_code error;
    // Two steps up from the executable: /opt/x/bin/prog gives /opt/x.
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path(".") : exe.parent_path().parent_path();
}

// An installed console keeps its data in <prefix>/share/sorv beside
// <prefix>/bin; the build tree has no such folder.
std::optional<fs::path> InstalledData(const fs::path& programHome)
{
    fs::path data = programHome / "share" / "sorv";
    std::error_code error;
    // With the error code given, a folder that cannot be examined counts as absent instead of
    // throwing.
    if (fs::is_directory(data, error))
        return data;
    return std::nullopt;
}

// The user's own folder: HOME, else the password database's.
std::string UserFolder()
{
    std::string home;
    if (const char* value = std::getenv("HOME"); value && *value) {
        home = value;
    } else {
        std::vector<char> buffer(16384);
        // The entry's strings lie in buffer, so pw_dir is copied into home before the buffer goes.
        // A user without an entry leaves found null even though the call returns 0.
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
            home = found->pw_dir;
    }
    return home.empty() ? std::string(".") : home;
}

// A relative XDG_DATA_HOME or XDG_STATE_HOME is invalid and is ignored, as
// the base directory rules say.
std::string XdgFolder(const char* variable, const char* below)
{
    // A value that is set replaces the whole path, without below: /data stays /data, while
    // HOME=/home/user alone gives /home/user/.local/share.
    if (const char* xdg = std::getenv(variable); xdg && xdg[0] == '/')
        return xdg;
    return UserFolder() + below;
}

std::string UserDataFolder() { return XdgFolder("XDG_DATA_HOME", "/.local/share"); }

// Creates the missing folders of path, each for its owner only (a user's
// data may hold instances and scripts that name their files). An existing
// folder is left as it is.
int MakePrivateFolders(const fs::path& path)
{
    // For /a/b this tries /, /a and /a/b in turn. The first error other than EEXIST ends the walk
    // and is returned as its errno; 0 means success.
    fs::path partial;
    for (const fs::path& part : path) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return errno;
    }
    return 0;
}

// The user's home below the data folder, with the folders the console writes
// into. A failure is traced once per folder; the write that needs the folder
// then reports its own error.
std::string UserHome()
{
    const std::string home = UserDataFolder() + "/sorv";
    int failure = 0;
    for (const char* below : {"/sysman/scripts", "/instances"}) {
        // After a failure the second folder is not tried, so the trace names the first cause.
        if (!failure)
            failure = MakePrivateFolders(home + below);
    }
    static std::mutex guard;
    static std::set<std::string> reported;
    if (failure) {
        const std::lock_guard lock(guard);
        if (reported.insert(home).second)
            ZunTrace("The console cannot create its home %s: %s. Set ZUNDER_HOME to a folder you can write.\n",
                     home.c_str(), std::strerror(failure));
    }
    return home;
}

// Guards both overrides below, which hold for every thread of the process; an empty optional means
// no override.
std::mutex g_overrideGuard;
std::optional<std::string> g_overriddenHome;
std::optional<std::string> g_overriddenState;

std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// Remembers the override it replaces, so overrides nest and must end in reverse order. If an outer
// one ended first, the inner one would later bring the outer folder back.
TovHomeOverride::TovHomeOverride(const std::string& folder)
{
    const std::lock_guard lock(g_overrideGuard);
    m_previous = std::exchange(g_overriddenHome, folder);
}

TovHomeOverride::~TovHomeOverride()
{
    const std::lock_guard lock(g_overrideGuard);
    g_overriddenHome = m_previous;
}

TovStateOverride::TovStateOverride(const std::string& folder)
{
    const std::lock_guard lock(g_overrideGuard);
    m_previous = std::exchange(g_overriddenState, folder);
}

TovStateOverride::~TovStateOverride()
{
    const std::lock_guard lock(g_overrideGuard);
    g_overriddenState = m_previous;
}

// A state override is used as it stands; a home override of /tmp/run/ gives /tmp/run/state.
// ZUNDER_HOME plays no part here.
CString TovUtility::GetStateFolder()
{
    {
        const std::lock_guard lock(g_overrideGuard);
        if (g_overriddenState)
            return CString(WithoutTrailingSlashes(*g_overriddenState));
        if (g_overriddenHome)
            return CString(WithoutTrailingSlashes(*g_overriddenHome) + "/state");
    }
    return CString(WithoutTrailingSlashes(XdgFolder("XDG_STATE_HOME", "/.local/state")) + "/sorv");
}

CString TovUtility::GetZunderHome()
{
    {
        const std::lock_guard lock(g_overrideGuard);
        if (g_overriddenHome)
            return CString(*g_overriddenHome);
    }
    if (const auto home = HomeFromEnvironment())
        return CString(*home);
    const fs::path program = ProgramHome();
    // The installed data folder serves only as a test here: an installed console writes to the
    // user's home, which UserHome creates, and a build tree uses its own folder.
    if (InstalledData(program))
        return CString(UserHome());
    return CString(program.string());
}

// The leading :: is needed: without it the name would find this member again, and the call would
// recurse without end.
int TovUtility::MakePrivateFolders(const std::string& path) { return ::MakePrivateFolders(path); }

// Gives the folder for data that is read, so unlike GetZunderHome it returns share/sorv itself
// when installed and creates nothing. The overrides are not consulted.
CString TovUtility::GetZunderDataHome()
{
    if (const auto home = HomeFromEnvironment())
        return CString(*home);
    const fs::path program = ProgramHome();
    if (const auto data = InstalledData(program))
        return CString(data->string());
    return CString(program.string());
}

// Returns null after tracing the reason when the module cannot be opened. A null name is treated
// as an empty one; that and a name with a slash are refused by a throw, so they share the same
// trace line.
HINSTANCE TovUtility::RegisterResource(const char* name)
{
    const std::string moduleName = name ? name : "";
    const std::string folder = GetZunderDataHome().str() + "/res/" + moduleName;
    try {
        if (moduleName.empty() || moduleName.find('/') != std::string::npos)
            throw std::runtime_error("a module name is a plain, non-empty folder name");
        return AfxRegisterResourceModule(ResourceModule::Open(folder, moduleName));
    } catch (const std::exception& error) {
        ZunTrace("Resource module %s not found in %s: %s\n", moduleName.c_str(), folder.c_str(), error.what());
    } catch (...) {
        ZunTrace("Resource module %s not found in %s: unknown error\n", moduleName.c_str(), folder.c_str());
    }
    return nullptr;
}

ZunTraceSink ZunSetTraceSink(ZunTraceSink sink) { return AfxSetTraceSink(std::move(sink)); }

void ZunTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AfxTraceV(format, args);
    va_end(args);
}

void ZunAssertFailedLine(const char* source, int line)
{
    ZunTrace("Assertion failed: %s, line %d\n", source ? source : "(unknown source)", line);
}
