#pragma once
// The console program run as a person on the console's host runs it, with
// the environment a remote listing reads: the PATH its ssh is found on, the
// user's configuration folder (the registry), the runtime folder (a shared
// connection) and the deadline. Standard output and error are kept apart,
// since a --json document must be alone on standard output.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/tempdir.h"

struct ConsoleRun {
    int status = -1;
    std::string out;
    std::string err;
};

class RemoteTest : public ::testing::Test {
protected:
    // Runs sorvcon ARGUMENTS (read by the shell) with the variables given
    // ("NAME=value ...", also read by the shell); without a runtime folder
    // nothing is shared unless the variables name one.
    ConsoleRun Console(const std::string& arguments, const std::string& variables = "") const
    {
        const int raw = std::system(CommandLine(arguments, variables).c_str());
        return Finished(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1);
    }
    // The shell's line for Console(); what it wrote is read by Finished().
    std::string CommandLine(const std::string& arguments, const std::string& variables = "") const
    {
        return "env -u XDG_RUNTIME_DIR -u SORV_REMOTE_TIMEOUT -u SSH_ORIGINAL_COMMAND XDG_CONFIG_HOME='" +
               (folder / "config").string() + "' " + variables + " '" SORVCON "' " + arguments + " </dev/null >'" +
               (folder / "run.out").string() + "' 2>'" + (folder / "run.err").string() + "'";
    }
    ConsoleRun Finished(int status) const
    {
        return ConsoleRun{
            .status = status, .out = ReadFileBytes(folder / "run.out"), .err = ReadFileBytes(folder / "run.err")};
    }

    // The console's registry, in the configuration folder Console() names.
    void WriteRegistry(const std::string& text) const
    {
        std::filesystem::create_directories(folder / "config" / "sorv");
        WriteFileBytes(folder / "config" / "sorv" / "instances.conf", text);
    }

    TempDir folder;
};
