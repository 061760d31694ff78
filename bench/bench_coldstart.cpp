// Cold start: the console listing the redo log groups of an instance, as a
// new process each time, against the sqlite3 command-line program running
// one query on the same dictionary file, the two taking turns.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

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
        const bool baseRan = bench::RunProgram(base);
        const auto between = Clock::now();
        const bool oursRan = bench::RunProgram(ours);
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
