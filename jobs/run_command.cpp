/*
 * Starts a child process with its output on a pipe and waits for it with two callbacks: one logs
 * each line, the other gives the reason to stop the child, or an empty text to let it go on.
 */
#include "jobs/run_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "jobs/child_process.h"

int RunCommandWords(const std::vector<std::string>& words, const std::string& path, int timeoutSeconds,
                    CopyContext& context)
{
    using Clock = std::chrono::steady_clock;
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0)
        throw JobError::FromErrno("No pipe could be made for the command's output");
    FileDescriptor reading(output[0]);
    FileDescriptor writing(output[1]);
    // The caller must pass at least one word: front() of an empty vector is undefined.
    const std::string& program = words.front();
    const pid_t child =
        StartChild(words, ChildEnvironment(), {.input = -1, .output = writing.Get(), .error = writing.Get()},
                   "The command " + program + " could not be started for '" + path + "'");
    // The child has its own copy of the write end; while this one stayed open, the pipe would
    // never reach its end.
    writing.Reset();
    context.log.Line("command started for " + path + " (process " + std::to_string(child) + ")");
    // A steady clock, so that setting the system time does not move the limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    const ChildEnd end = WaitForChild(
        child, reading.Get(), [&](const std::string& line) { context.log.Line("command output: " + line); },
        [&]() -> std::string {
            if (context.cancel.load())
                return "The run was cancelled while the command ran on '" + path + "'; the command was stopped.";
            if (Clock::now() > deadline)
                return "The command " + program + " did not finish on '" + path + "' within " +
                       std::to_string(timeoutSeconds) + " seconds; it was stopped.";
            return "";
        });
    if (!end.stopped.empty())
        throw JobCancelled(end.stopped);
    return end.status;
}
