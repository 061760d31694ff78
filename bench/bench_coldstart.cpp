// Cold start: the console listing the redo log groups of an instance, as a
// new process each time, against the sqlite3 command-line program running
// one query on the same dictionary file, the two taking turns.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// The two programs take turns, so that both meet the same machine; the
// figure is the console's, the sqlite3 program's time is the raw_us counter.
void ColdStart(benchmark::State& state, long long n)
{
    const auto instance = bench::Instance(n);
    const std::vector<std::string> ours = {std::string(SORV_BENCH_HOME) + "/bin/sorvcon", "--instance",
                                           instance->Folder(), "groups"};
    const std::vector<std::string> base = {"/usr/bin/sqlite3", bench::DictionaryPath(*instance), "SELECT 1"};
    Clock::duration baseTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool baseRan = Run(base);
        const auto between = Clock::now();
        const bool oursRan = Run(ours);
        const auto end = Clock::now();
        if (!baseRan || !oursRan) {
            state.SkipWithError(baseRan ? "the console did not run" : "/usr/bin/sqlite3 did not run");
            break;
        }
        baseTime += between - start;
        state.SetIterationTime(Seconds(end - between));
    }
    state.counters["raw_us"] = 1e6 * Seconds(baseTime) / static_cast<double>(std::max<long long>(state.iterations(), 1));
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    auto* coldStart = benchmark::RegisterBenchmark("ColdStart/10", [](benchmark::State& state) { ColdStart(state, 10); });
    coldStart->UseManualTime()->Unit(benchmark::kMicrosecond);
    if (bench::Smoke())
        coldStart->Iterations(1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
