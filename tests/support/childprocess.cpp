/*
 * Forks children and brings back what they wrote through a pipe, together with how they ended. A
 * function's result is written to the pipe as text, while a program has its output and error
 * joined to the pipe before it replaces the child. In each case the parent closes its own writing
 * end, reads until the end of the data and only then waits for the child. Running without root
 * builds on the function runner and changes the user inside the child.
 */
#include "support/childprocess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <memory>

namespace fs = std::filesystem;

namespace {

// Returns at end of file, which on a pipe comes only when the last writing end is closed. An
// interrupted read is tried again; any other error ends the text with what has arrived.
std::string ReadAll(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// One write may take only part of the text: if 4 of 10 bytes go out, the next call starts at
// offset 4 with 6 left. An error other than an interruption ends the writing without a report.
void WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        done += static_cast<size_t>(written);
    }
}

// Changes owner and group of root and then of everything below it, stopping at the first failure.
// An empty text means success.
std::string GiveTo(const fs::path& root, unsigned id)
{
    std::error_code error;
    const auto give = [&](const fs::path& path) {
        // lchown changes a symbolic link itself, so a link inside the tree cannot hand over a file
        // outside it.
        if (::lchown(path.c_str(), id, id) != 0)
            return "cannot give " + path.string() + " to user " + std::to_string(id);
        return std::string();
    };
    if (std::string failed = give(root); !failed.empty())
        return failed;
    // The status is that of a link itself, so a root that is a link to a folder is not walked.
    if (!fs::is_directory(fs::symlink_status(root, error)))
        return {};
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (std::string failed = give(it->path()); !failed.empty())
            return failed;
    }
    // A failed step ends the loop as well, so the error is looked at here to tell a broken walk
    // from a finished one.
    return error ? "cannot walk " + root.string() + ": " + error.message() : std::string();
}

// All three ids, real, effective and saved, are changed, since a saved id of 0 would let the
// process become root again.
std::string GiveUpRoot()
{
    const gid_t group = kUnprivilegedId;
    const uid_t user = kUnprivilegedId;
    // Groups first: once the user id is gone, they can no longer be changed.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 || ::setresuid(user, user, user) != 0)
        return "cannot give up root";
    // Trying to become root again is the proof: success here is the failure.
    if (::geteuid() == 0 || ::setuid(0) == 0)
        return "root was not given up for good";
    return {};
}

// What the child wrote to output until it closed it, and how it ended.
ProgramRun Collected(pid_t child, int output)
{
    ProgramRun run;
    // Read before waiting: a child with more output than the pipe holds blocks until someone
    // reads, and waiting first would then never end.
    run.output = ReadAll(output);
    ::close(output);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with 3 gives status 3 and signal 0; a kill by signal 9 leaves status at -1 and sets
    // signal to 9.
    if (WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

} // namespace

std::string RunInChild(const std::function<std::string()>& body)
{
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child < 0)
        return "no child process";
    if (child == 0) {
        ::close(report[0]);
        std::string result;
        try {
            result = body();
        } catch (const std::exception& e) {
            // The prefix keeps the text non-empty even if the exception has no message, so it
            // cannot pass for success.
            result = std::string("exception: ") + e.what();
        }
        // The child then leaves with _exit, which runs no exit handlers and flushes no stdio
        // buffers inherited from the parent, so nothing is printed twice.
        WriteAll(report[1], result);
        ::_exit(0);
    }
    ::close(report[1]);
    const std::string result = ReadAll(report[0]);
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A bad end outweighs the report, even an empty one. The number is the raw wait status: exit
    // code 1 shows as 256.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "the child ended with status " + std::to_string(status) + ": " + result;
    return result;
}

std::string RunWithoutRoot(const std::vector<fs::path>& handedOver, const std::function<std::string()>& body)
{
    // Handing over changes the real files and is not undone afterwards. Without root this step and
    // the one in the child are skipped.
    if (::geteuid() == 0) {
        for (const fs::path& path : handedOver) {
            if (std::string failed = GiveTo(path, kUnprivilegedId); !failed.empty())
                return failed;
        }
    }
    return RunInChild([&] {
        if (::geteuid() == 0) {
            if (std::string failed = GiveUpRoot(); !failed.empty())
                return failed;
        }
        return body();
    });
}

// The handed descriptor must lie above the three standard ones. A refused call or a failed setup
// returns the default result: status -1, signal 0, no output.
ProgramRun RunProgramHanding(const std::vector<std::string>& words, int handed)
{
    ProgramRun run;
    int out[2];
    if (words.empty() || handed <= 2 || ::pipe(out) != 0)
        return run;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (child == 0) {
        const int none = ::open("/dev/null", O_RDONLY);
        // dup2 leaves the copies open across exec. The ranges closed next spare only the standard
        // three and the handed one: with 7, they are 3 to 6 and 8 upwards. Exit 126 means this
        // setup failed, 127 that the program could not be started.
        if (none < 0 || ::dup2(none, 0) < 0 || ::dup2(none, handed) < 0 || ::dup2(out[1], 1) < 0 ||
            ::dup2(out[1], 2) < 0)
            ::_exit(126);
        ::close_range(3, static_cast<unsigned>(handed) - 1, 0);
        ::close_range(static_cast<unsigned>(handed) + 1, ~0u, 0);
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        // execv needs the closing null and does not search PATH, so the first word must be a path
        // to the program.
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    return Collected(child, out[0]);
}

ProgramRun RunProgram(const std::vector<std::string>& words, const std::string& input)
{
    ProgramRun run;
    // The input waits in a file: a program that leaves without reading it
    // cannot stop the test with a broken pipe.
    const std::unique_ptr<FILE, int (*)(FILE*)> typed(std::tmpfile(), std::fclose);
    int out[2];
    // The pipe is made last, so a failure before it leaves no descriptors to close. The flush puts
    // the input into the file, where the child can read it.
    if (words.empty() || !typed || std::fwrite(input.data(), 1, input.size(), typed.get()) != input.size() ||
        std::fflush(typed.get()) != 0 || ::pipe(out) != 0)
        return run;
    // The child's descriptor shares the file position, which stands at the end after writing;
    // without this the program would see an empty input.
    std::rewind(typed.get());
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return run;
    }
    if (child == 0) {
        ::dup2(::fileno(typed.get()), 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::close(out[0]);
        ::close(out[1]);
        std::vector<char*> argv;
        for (const std::string& word : words)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    return Collected(child, out[0]);
}
