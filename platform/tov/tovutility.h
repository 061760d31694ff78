#pragma once
// The console's utilities: number parsing, the installation home, the
// registration of resource modules, tracing and assertion reports.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/cstring.h"
#include "toolkit/modulelist.h"

class TovUtility {
public:
    // Leading white space, an optional sign, then decimal digits up to the
    // first other character; no digits give 0. Out of range saturates.
    static int TStrToInt(const char* text);
    static int TStrToInt(const CString& text) { return TStrToInt(text.GetString()); }

    // The writable home: backup scripts, instances and logs live below it.
    // ZUNDER_HOME when set and not empty; in the build tree the folder the
    // running program sits in (the parent of its bin folder); in an installed
    // console the user's data folder ($XDG_DATA_HOME, else ~/.local/share)
    // followed by "/sorv", created with its script folder on first use.
    // No trailing "/".
    // While a TovHomeOverride lives, its folder instead.
    static CString GetZunderHome();

    // The read-only data of the installation: messages, the SQL repository
    // and the resource modules. ZUNDER_HOME when set and not empty; in the
    // build tree the same folder as GetZunderHome(); in an installed console
    // <prefix>/share/sorv, found relative to the running program.
    static CString GetZunderDataHome();

    // The user's state folder, where the console keeps what it remembers
    // from one run to the next (the backup wizard's last choices):
    // $XDG_STATE_HOME/sorv for an absolute XDG_STATE_HOME, else
    // ~/.local/state/sorv. While a TovStateOverride lives, its folder; else
    // while a TovHomeOverride lives, <its folder>/state, so that a scenario
    // played on a scratch home remembers there. Not created here. No
    // trailing "/".
    static CString GetStateFolder();

    // Creates the missing folders of path, each for its owner alone (what
    // the console writes may name the user's files); an existing folder is
    // left as it is. 0, or the errno of the first folder that failed.
    static int MakePrivateFolders(const std::string& path);

    // Opens the resource module <home>/res/<name> and registers it with the
    // toolkit. Null after tracing where it looked and why it failed; never throws.
    static HINSTANCE RegisterResource(const char* name);
};

// Makes GetZunderHome() answer folder for as long as it lives, so that a
// scenario played on a scratch instance writes its default script, its run
// logs and its history there and not into the person's home. The read-only
// data (GetZunderDataHome) is found as before. One at a time; the previous
// answer comes back when it ends.
class TovHomeOverride {
public:
    explicit TovHomeOverride(const std::string& folder);
    ~TovHomeOverride();
    TovHomeOverride(const TovHomeOverride&) = delete;
    TovHomeOverride& operator=(const TovHomeOverride&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Makes GetStateFolder() answer folder for as long as it lives: a scenario
// played on an instance of the person's own neither reads nor writes what
// the person's console remembers. One at a time, as TovHomeOverride.
class TovStateOverride {
public:
    explicit TovStateOverride(const std::string& folder);
    ~TovStateOverride();
    TovStateOverride(const TovStateOverride&) = delete;
    TovStateOverride& operator=(const TovStateOverride&) = delete;

private:
    std::optional<std::string> m_previous;
};

// Where trace text goes; standard error unless the host sets a sink.
using ZunTraceSink = std::function<void(std::string_view)>; // the toolkit's trace sink
// Installs sink (an empty function restores standard error); returns the previous one.
ZunTraceSink ZunSetTraceSink(ZunTraceSink sink);

// printf-style trace.
void ZunTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reports a failed assertion of the given source at the given line through the trace.
void ZunAssertFailedLine(const char* source, int line);
