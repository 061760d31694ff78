// Cold start: the console listing the redo log groups of an instance, as a
// new process each time, against the sqlite3 command-line program running
// one query on the same dictionary file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_support.h"

extern char** environ;

namespace {

// Runs the program with its output thrown away; true when it exited with 0.
bool Run(const std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void Loop(benchmark::State& state, const std::vector<std::string>& words)
{
    for (auto _ : state) {
        if (!Run(words)) {
            state.SkipWithError(("'" + words[0] + "' did not run").c_str());
            break;
        }
    }
}

void Ours(benchmark::State& state, long long n)
{
    const std::string folder = bench::Instance(n)->Folder();
    Loop(state, {std::string(SORV_BENCH_HOME) + "/bin/sorvcon", "--instance", folder, "groups"});
}

void Base(benchmark::State& state, long long n)
{
    Loop(state, {"/usr/bin/sqlite3", bench::DictionaryPath(*bench::Instance(n)), "SELECT 1"});
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    bench::Pair("ColdStart", Ours, Base, {10});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
