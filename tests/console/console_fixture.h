#pragma once
// The console program as a person runs it, on an instance in a temporary
// folder made with init-demo before each test.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/childprocess.h"
#include "support/tempdir.h"

struct Outcome {
    int status;
    std::string output; // standard output and standard error together
};

class ConsoleTest : public ::testing::Test {
protected:
    Outcome Console(const std::string& arguments, const std::string& input = "")
    {
        const std::filesystem::path typed = folder / "typed";
        WriteFileBytes(typed, input);
        return Shell("'" SORVCON "' --instance '" + instance() + "' " + arguments + " < '" + typed.string() + "' 2>&1");
    }
    // A command line run by the shell, with what it wrote.
    static Outcome Shell(const std::string& command)
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
        Outcome run{-1, {}};
        char buffer[1024];
        while (std::fgets(buffer, sizeof buffer, pipe.get()))
            run.output += buffer;
        const int status = ::pclose(pipe.release());
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }
    // The words go to the program as they are, with no shell to read them:
    // control characters and quotes included.
    Outcome ConsoleWords(const std::vector<std::string>& words, const std::string& input = "")
    {
        std::vector<std::string> all{SORVCON, "--instance", instance()};
        all.insert(all.end(), words.begin(), words.end());
        const ProgramRun run = RunProgram(all, input);
        return {run.status, run.output};
    }
    std::string instance() const { return (folder / "i").string(); }

    void SetUp() override { ASSERT_EQ(Console("init-demo").status, 0); }

    TempDir folder;
};
