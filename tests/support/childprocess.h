#pragma once
// Test bodies and programs run in a child process: a limit, a lost
// privilege or a signal set there binds only there, and gtest's own state
// in the parent is left alone. A body reports a text, empty for success.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Runs body in a forked child; what it returned, or why the child failed.
std::string RunInChild(const std::function<std::string()>& body);

// The user a child gives up root for.
inline constexpr unsigned kUnprivilegedId = 65534;

// Runs body in a forked child that is not the superuser, so that refusals
// the superuser never meets (a file closed to writing, a folder closed to
// reading) happen for real, under CI's root as well. When the tests run as
// root, each path in handedOver (with everything below it) is first given
// to the unprivileged user, who must be able to work on them, and the child
// then drops every group and takes that user's ids for good.
std::string RunWithoutRoot(const std::vector<std::filesystem::path>& handedOver,
                           const std::function<std::string()>& body);

struct ProgramRun {
    int status = -1;    // the exit status, or -1 when the program ended by a signal
    int signal = 0;     // the signal that ended it
    std::string output; // standard output and standard error together
};

// Runs a program with exactly these words (no shell between), input on
// its standard input.
ProgramRun RunProgram(const std::vector<std::string>& words, const std::string& input = "");

// Runs a program handed nothing of the test's but an empty standard input,
// its output and error, and the descriptor handed, open on /dev/null and
// not closed on exec, as a parent that leaks one would hand it.
ProgramRun RunProgramHanding(const std::vector<std::string>& words, int handed);
