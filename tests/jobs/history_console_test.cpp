// sorvcon jobs as a person or a script reads the history: a run killed
// outright shows as killed, every run's fields come through --json as they
// are, and one run is shown with its log. The console runs in a home of
// its own, so that its history holds this test's runs only.

#include <nlohmann/json.hpp>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Adds to the demo instance a way to run the console and look at what it said. Console runs the
// program to its end and keeps its output, Said gives that output back, and Runs asks for the
// history as JSON and parses it.
class HistoryConsoleTest : public JobTest {
protected:
    // ZUNDER_HOME has to be set before a test of this class is constructed, because its value is
    // copied into a string here and put back by the destructor.
    HistoryConsoleTest() : m_buildHome(std::getenv("ZUNDER_HOME"))
    {
        const fs::path home = Work() / "home";
        fs::create_directories(home);
        // StartConsole builds the program's path from ZUNDER_HOME, so the new home needs bin and
        // the folders beside it. Links give it these while everything else in it starts out empty.
        for (const char* part : {"bin", "lib", "msg", "sql", "res"})
            fs::create_directory_symlink(fs::path(m_buildHome) / part, home / part);
        // The change is made in the test's own environment, which StartConsole both reads and
        // hands on to the child. It therefore has to come before the first Console call.
        setenv("ZUNDER_HOME", home.c_str(), 1);
    }
    ~HistoryConsoleTest() override { setenv("ZUNDER_HOME", m_buildHome.c_str(), 1); }

    // Waits for the program to end before reading, so Said is complete when this returns. Each
    // call starts the output file anew and replaces what Said gave before.
    int Console(const std::vector<std::string>& args)
    {
        std::vector<std::string> words = {"--instance", InstanceFolder()};
        words.insert(words.end(), args.begin(), args.end());
        const std::string output = (Work() / "console.out").string();
        const int status = ExitOf(StartConsole(words, output));
        m_said = ReadFileBytes(output);
        return status;
    }
    const std::string& Said() const { return m_said; }

    // Standard error lands in the same file as standard output, so a single stray message would
    // make the parse throw. The runs come newest first.
    nlohmann::json Runs()
    {
        EXPECT_EQ(Console({"jobs", "--json"}), 0) << Said();
        return nlohmann::json::parse(Said()).at("runs");
    }

private:
    std::string m_buildHome;
    std::string m_said;
};

// Gives up after 200 waits of 50 ms, about 10 seconds. The condition is asked once more at the
// end, even after it has held, so it must bear being called repeatedly.
bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 200 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return done();
}

TEST_F(HistoryConsoleTest, ARunKilledOutrightShowsAsKilled)
{
    const std::string script =
        WriteScript(Definition("online", {"USERS"}, CopyProcedure::UsingCommand, "sh -c {sleep 30} sh %s"), "slow.bdf");
    const std::string runnerOutput = (Work() / "runner.out").string();
    // Started directly and not through Console, which would wait for the end of the run.
    const pid_t runner = StartConsole({"--instance", InstanceFolder(), "run-backup", "--script", script}, runnerOutput);
    // The kill must not come before the command runs, or there would be no process number to find
    // in the output further down.
    ASSERT_TRUE(Eventually([&] { return Contains(ReadFileBytes(runnerOutput), "command started for"); }))
        << ReadFileBytes(runnerOutput);
    const std::string process = std::to_string(runner);

    EXPECT_EQ(Console({"jobs"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "  running  (process " + process + " is still running it)")) << Said();

    // SIGKILL cannot be caught, so the runner has no chance to write an end to its record.
    kill(runner, SIGKILL);
    EXPECT_EQ(ExitOf(runner), 128 + SIGKILL);
    const std::string output = ReadFileBytes(runnerOutput);
    const size_t started = output.find("(process ");
    ASSERT_NE(started, std::string::npos) << output;
    // The text searched for is 9 characters long, so the number begins at started + 9, and stol
    // stops at the first character that is no digit. The minus sign signals the whole process
    // group, which ends the sleep along with its shell.
    kill(-static_cast<pid_t>(std::stol(output.substr(started + 9))), SIGKILL);

    EXPECT_EQ(Console({"jobs"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "  killed  (no end recorded: process " + process + " ended first)")) << Said();
    const nlohmann::json runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << runs;
    EXPECT_EQ(runs[0].at("status"), "killed");
    // Without a recorded end the status is null and not 0, which would read as success.
    EXPECT_TRUE(runs[0].at("exit_status").is_null());
    EXPECT_TRUE(runs[0].at("ended").is_null());
    EXPECT_EQ(runs[0].at("process"), runner);
    EXPECT_EQ(runs[0].at("files"), 1);

    const std::string id = std::to_string(runs[0].at("id").get<long long>());
    EXPECT_EQ(Console({"jobs", "show", id}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "Run " + id + "\n  status:        killed\n")) << Said();
    EXPECT_TRUE(Contains(Said(), "Log " + runs[0].at("log").get<std::string>() + ":\n")) << Said();
    EXPECT_TRUE(Contains(Said(), "command started for " + InstanceFolder())) << Said();

    struct Refusal {
        std::vector<std::string> words;
        const char* said;
    };
    // Each of these must exit with 1 and say why. The history holds one run only, so 99 is a
    // well-formed number that matches nothing, while the others fail on the words themselves.
    for (const Refusal& refusal : {
             Refusal{{"jobs", "show", "99"}, "There is no run 99 in the history "},
             Refusal{{"jobs", "show", "first"}, "jobs show takes a run's number, such as 12, not 'first'."},
             Refusal{{"jobs", "show"}, "Give the run's number"},
             Refusal{{"jobs", "--limit", "0"}, "--limit takes a count of 1 or more, not '0'."},
             Refusal{{"jobs", "list"}, "The word list was not understood."},
         }) {
        EXPECT_EQ(Console(refusal.words), 1) << Said();
        EXPECT_TRUE(Contains(Said(), refusal.said)) << Said();
    }
}

TEST_F(HistoryConsoleTest, JsonGivesEveryFieldAsItIsWhateverTheNames)
{
    const std::string dest = (Work() / "dest").string();
    fs::create_directories(dest);
    // The space after \x01 ends the hexadecimal escape, so the name holds a single control
    // character, besides quotes and a backslash that JSON has to escape.
    const std::string odd = "odd \"quote\" \x01 \\ name.bdf";
    const std::string script = WriteScript(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, dest), odd);
    EXPECT_EQ(Console({"run-backup", "--script", script, "--trigger", "timer"}), 0) << Said();
    // A trigger the console does not accept is turned away without a record, while the missing
    // script below does leave one. Three calls thus make the two runs counted below.
    EXPECT_EQ(Console({"run-backup", "--script", script, "--trigger", "window"}), 1) << Said();
    EXPECT_TRUE(Contains(Said(), "--trigger takes command-line or timer, not 'window'.")) << Said();
    EXPECT_EQ(Console({"run-backup", "--script", (Work() / "missing.bdf").string()}), 1) << Said();

    const nlohmann::json runs = Runs();
    ASSERT_EQ(runs.size(), 2u) << runs;
    // Newest first puts the refused run at 0 and the complete one, which ran earlier, at 1.
    const nlohmann::json& complete = runs[1];
    EXPECT_EQ(complete.at("script"), script);
    EXPECT_EQ(complete.at("trigger"), "timer");
    EXPECT_EQ(complete.at("status"), "complete");
    EXPECT_EQ(complete.at("exit_status"), 0);
    EXPECT_EQ(complete.at("instance"), "DEMO");
    EXPECT_EQ(complete.at("mode"), "up-offline");
    EXPECT_EQ(complete.at("destination"), dest);
    EXPECT_EQ(complete.at("bytes"), kDatafileBytes);
    EXPECT_TRUE(fs::is_directory(complete.at("run_folder").get<std::string>())) << complete;
    EXPECT_GE(complete.at("duration_ms").get<long long>(), 0);
    EXPECT_EQ(runs[0].at("status"), "refused");
    EXPECT_EQ(runs[0].at("trigger"), "command-line");
    EXPECT_TRUE(runs[0].at("instance").is_null()) << "the script was never read";

    EXPECT_EQ(Console({"jobs", "--limit", "1", "--json"}), 0) << Said();
    EXPECT_EQ(nlohmann::json::parse(Said()).at("runs").size(), 1u);
    // The table shows the control character as an escape, never as it is.
    EXPECT_EQ(Console({"jobs"}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "complete  complete: 1 files, ")) << Said();
    EXPECT_EQ(Console({"jobs", "show", std::to_string(complete.at("id").get<long long>())}), 0) << Said();
    EXPECT_TRUE(Contains(Said(), "odd \"quote\" \\x01 \\ name.bdf")) << Said();
    EXPECT_FALSE(Contains(Said(), "\x01")) << Said();
}

} // namespace
