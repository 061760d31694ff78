// CopyFilesUsingCommand: the command's words (split by the Tcl list rules
// when the script was read) with %s replaced by the datafile's path inside
// each word, run directly with no shell between, so no word is ever read
// as shell syntax. Standard input is closed, its output goes to the log,
// the job system's variables are kept out of its environment, it is handed
// no other descriptor, and it gets a time limit per file. It runs in a
// process group of its own, which is stopped as a whole on a time-out or
// cancel and when the command ends. The copy itself is the command's
// business; the runner checks the exit status and that the source did not
// change.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>

#include "jobs/child_process.h"
#include "jobs/copy_procedure.h"
#include "jobs/file_stream.h"
#include "jobs/sha256.h"

namespace {

using Clock = std::chrono::steady_clock;

class CommandCopy : public CopyProcedureRun {
public:
    CommandCopy(std::vector<std::string> words, std::string manifestPath, int timeoutSeconds, CopyContext context)
        : m_words(std::move(words)), m_manifestPath(std::move(manifestPath)), m_timeout(timeoutSeconds),
          m_context(context)
    {
    }

    std::string Destination() const override { return "the command " + m_words.front(); }

    void Begin() override {}

    PendingFile Copy(const PlannedFile& file) override
    {
        // The file as the command finds it, which may have grown since the plan.
        std::uint64_t bytes = 0;
        const std::string before = Sha256OfFile(file.path, &bytes);
        const int status = Run(file.path);
        if (status != 0 && m_context.cancel.load())
            throw JobCancelled("The run was cancelled while the command ran on '" + file.path + "'.");
        if (status != 0)
            throw JobError("The command " + m_words.front() + " failed on '" + file.path + "' with exit status " +
                           std::to_string(status) + "; its output is in the log.");
        m_context.progress.OnBytes(bytes);
        ManifestEntry entry{.tablespace = file.tablespace,
                            .source = file.path,
                            .stored = "",
                            .size = bytes,
                            .sha256 = before,
                            .time = UtcTime(),
                            .exitStatus = status};
        CheckSourceUnchanged(file.path, before);
        std::promise<ManifestEntry> done;
        done.set_value(entry);
        return done.get_future();
    }

    std::string Complete(const Manifest& manifest) override
    {
        WriteNewFile(m_manifestPath, RenderManifest(manifest));
        return m_manifestPath;
    }

    std::string Abandon(const Manifest& verified) override
    {
        WritePartialManifest(m_manifestPath + ".partial", verified, m_context.log);
        return m_manifestPath + ".partial";
    }

private:
    // Runs the command on one file; its exit status, or 128 + the signal that ended it.
    int Run(const std::string& path)
    {
        std::vector<std::string> argv;
        for (const std::string& word : m_words)
            argv.push_back(CommandWordFor(word, path));
        int output[2];
        if (pipe2(output, O_CLOEXEC) != 0)
            throw JobError::FromErrno("No pipe could be made for the command's output");
        FileDescriptor reading(output[0]);
        FileDescriptor writing(output[1]);
        const pid_t child =
            StartChild(argv, ChildEnvironment(), {.input = -1, .output = writing.Get(), .error = writing.Get()},
                       "The command " + m_words.front() + " could not be started for '" + path + "'");
        writing.Reset();
        m_context.log.Line("command started for " + path + " (process " + std::to_string(child) + ")");
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(m_timeout);
        const ChildEnd end = WaitForChild(
            child, reading.Get(), [&](const std::string& line) { m_context.log.Line("command output: " + line); },
            [&]() -> std::string {
                if (m_context.cancel.load())
                    return "The run was cancelled while the command ran on '" + path + "'; the command was stopped.";
                if (Clock::now() > deadline)
                    return "The command " + m_words.front() + " did not finish on '" + path + "' within " +
                           std::to_string(m_timeout) + " seconds; it was stopped.";
                return "";
            });
        if (!end.stopped.empty())
            throw JobCancelled(end.stopped);
        return end.status;
    }

    std::vector<std::string> m_words;
    std::string m_manifestPath;
    int m_timeout;
    CopyContext m_context;
};

} // namespace

std::string CommandWordFor(const std::string& word, const std::string& path)
{
    std::string result;
    for (size_t i = 0; i < word.size(); ++i) {
        if (word.compare(i, 2, "%s") == 0) {
            result += path;
            ++i;
        } else {
            result += word[i];
        }
    }
    return result;
}

std::unique_ptr<CopyProcedureRun> MakeCommandCopy(const std::vector<std::string>& words,
                                                  const std::string& manifestPath, int timeoutSeconds,
                                                  CopyContext context)
{
    return std::make_unique<CommandCopy>(words, manifestPath, timeoutSeconds, context);
}
