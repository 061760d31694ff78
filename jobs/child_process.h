#pragma once
// Starting another program the job system's way: no shell between, so no
// word is ever read as shell syntax; a filtered environment; exactly the
// descriptors handed and no other; signal mask and the signals the console
// handles put back to their defaults; a process group of its own, so that
// stopping it stops whatever it started too. The copy command, the
// notifier and the scheduler's tools all start theirs here.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// The console's environment without the job system's own variables (QVS_...).
std::vector<std::string> ChildEnvironment();

// The child's standard input, output and error; -1 is /dev/null.
struct ChildStreams {
    int input = -1;
    int output = -1;
    int error = -1;
};

// Starts argv (argv[0] looked for on PATH when it holds no '/') with
// exactly this environment. With ownGroup false the child stays in the
// console's process group, so that Ctrl-C at the terminal reaches it too.
// Raises JobError "<what>: <reason>" when it cannot be started.
pid_t StartChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const ChildStreams& streams, const std::string& what, bool ownGroup = true);

struct ChildEnd {
    int status = 0;      // its exit status, or 128 + the signal that ended it
    std::string stopped; // why it was stopped, empty when it ended by itself
};

// Waits for a child started in a group of its own, handing each line it
// writes on output (when output is not -1) to onLine. stop is asked every
// tenth of a second until it gives a reason; then the group is sent
// SIGTERM, and SIGKILL five seconds later. Once the child has ended,
// whatever it left running in its group goes with it.
ChildEnd WaitForChild(pid_t child, int output, const std::function<void(const std::string&)>& onLine,
                      const std::function<std::string()>& stop);

// The program's path as a child would be started with it ("" when it is
// found nowhere on PATH, or is no program that may be run).
std::string FindProgram(const std::string& name);

// A tool run to its end, with what it wrote on each stream.
struct ToolRun {
    int status = -1; // as ChildEnd's
    std::string output;
    std::string error;
};

// Runs a tool with input on its standard input and the console's
// environment, plus each "NAME=value" of extra (replacing one of that
// name). A tool still running after timeoutSeconds is stopped, and error
// says so. Raises JobError when it cannot be started.
ToolRun RunTool(const std::vector<std::string>& argv, const std::string& input, int timeoutSeconds,
                const std::vector<std::string>& extra = {});

// The environment with each "NAME=value" of extra in place of one of that name.
std::vector<std::string> WithVariables(std::vector<std::string> environment, const std::vector<std::string>& extra);
