#pragma once
// A folder of a scenario run's own, removed with everything in it however
// the run ends: by its destructor on every return and exception, and by a
// small watcher process when the player ends without it (Ctrl-C, SIGTERM,
// a crash, SIGKILL to the player alone). The watcher is forked as the
// folder is made, ignores the signals a terminal sends its process group,
// and waits on a pipe: the player says "done" before it goes; end of file
// without it means the player died, and the watcher removes the folder.

#include <string>
#include <sys/types.h>

class ScratchFolder {
public:
    // Makes <temporary folder>/sorv-play-XXXXXX; throws std::runtime_error
    // saying what to do when it cannot.
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    int m_watcherPipe = -1; // the end the player writes "done" to
    pid_t m_watcher = -1;
};
