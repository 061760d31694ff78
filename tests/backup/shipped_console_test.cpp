// The console program as shipped, run in a child process with the default
// signal dispositions: a write that the system refuses must come back as an
// error the person reads, never as the program killed by a signal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "backup/backup_fixture.h"
#include "support/demo_session.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

struct Outcome {
    int status = 0;    // as waitpid gives it
    std::string output; // standard output and error together
};

class ShippedConsoleTest : public testing::Test {
protected:
    // Starts sorvcon backup with args; inChild runs in the child just before
    // the program replaces it (to set a limit that binds only there).
    pid_t Start(const std::vector<std::string>& args, const std::function<void()>& inChild = {})
    {
        const char* home = std::getenv("ZUNDER_HOME");
        const std::string program = std::string(home ? home : "") + "/bin/sorvcon";
        std::vector<std::string> words = {program, "--instance", demo.instance()->Folder(), "backup"};
        words.insert(words.end(), args.begin(), args.end());
        // A pipe, not a file: a file-size limit set in the child binds no pipe.
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0)
            return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::dup2(output[1], 1);
            ::dup2(output[1], 2);
            // As a person's shell starts it, whatever this test program does.
            ::signal(SIGPIPE, SIG_DFL);
            ::signal(SIGXFSZ, SIG_DFL);
            if (inChild)
                inChild();
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        m_output = output[0];
        return child;
    }

    Outcome Wait(pid_t child)
    {
        Outcome outcome;
        char buffer[4096];
        for (ssize_t got; (got = ::read(m_output, buffer, sizeof buffer)) > 0;)
            outcome.output.append(buffer, static_cast<size_t>(got));
        ::close(m_output);
        ::waitpid(child, &outcome.status, 0);
        return outcome;
    }

    static std::string Message(unsigned number)
    {
        DruString text;
        text.LoadMessage(number, "QRB", 0);
        return text.str();
    }

    static void ExpectFailedWith(const Outcome& outcome, unsigned message)
    {
        ASSERT_FALSE(WIFSIGNALED(outcome.status)) << "killed by signal " << WTERMSIG(outcome.status);
        ASSERT_TRUE(WIFEXITED(outcome.status));
        EXPECT_EQ(WEXITSTATUS(outcome.status), 1) << outcome.output;
        EXPECT_NE(outcome.output.find(Message(message)), std::string::npos) << outcome.output;
    }

    DemoInstance demo{"SALES"};
    TempDir scripts;
    int m_output = -1;
};

TEST_F(ShippedConsoleTest, AFileSizeLimitFailsTheWriteAndKeepsTheEarlierScript)
{
    const std::string path = (scripts / "limited.bdf").string();
    const std::string earlier = "the earlier script\r\n";
    WriteFileBytes(path, earlier);
    const Outcome outcome = Wait(Start({"--tablespace", "SYSTEM", "--tablespace", "USERS", "--tablespace", "TOOLS",
                                        "--tablespace", "INDX", "--directory", "/save", "--script", path, "--replace",
                                        "yes"},
                                       [] {
                                           // Room for the earlier script, not for the new one.
                                           const rlimit limit{256, 256};
                                           ::setrlimit(RLIMIT_FSIZE, &limit);
                                       }));
    ExpectFailedWith(outcome, 3007);
    EXPECT_EQ(ReadFileBytes(path), earlier);
    EXPECT_EQ(FilesIn(scripts.path()), (Names{"limited.bdf"})) << "no temporary file is left";
}

TEST_F(ShippedConsoleTest, APipeWhoseReaderLeavesMidWriteFailsTheWrite)
{
    const std::string path = (scripts / "pipe.bdf").string();
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // A small pipe and a script larger than it: the writer is still writing
    // when the reader goes.
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    const std::string directory = "/save/" + std::string(3 * 4096, 'x');
    const pid_t child = Start({"--tablespace", "USERS", "--directory", directory, "--script", path, "--replace", "yes"});
    pollfd ready{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the console wrote nothing";
    char some[64];
    EXPECT_GT(::read(reader, some, sizeof some), 0);
    ::close(reader);
    ExpectFailedWith(Wait(child), 3007);
}

} // namespace
