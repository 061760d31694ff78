// The whole command `sorvcon backup --all-tablespaces`, as a new process
// each time, on instances made by `sorvcon init-demo --tablespaces N`,
// against backup_baseline (the same dictionary reads and the same ten lines
// synced into place), the two taking turns. The two scripts are compared
// byte for byte first, so that the baseline is known to do the same work.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Console() { return std::string(SORV_BENCH_HOME) + "/bin/sorvcon"; }

// The instances and scripts of this run, removed when the program ends.
class Folder {
public:
    // Removal reports failure through the error code instead of throwing out of a destructor. If
    // Path() was never called, m_path is empty and nothing is removed.
    ~Folder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    // Creates the folder on the first call and returns the same path afterwards. The process id in
    // the name keeps two runs at once from sharing a folder.
    const fs::path& Path()
    {
        if (m_path.empty()) {
            m_path = fs::temp_directory_path() / ("sorv-bench-backup-" + std::to_string(::getpid()));
            fs::create_directories(m_path);
        }
        return m_path;
    }

private:
    fs::path m_path;
};

// The static local lives until normal program exit, so all sizes and repeated calls of
// ConsoleBackup share one folder.
Folder& TheFolder()
{
    static Folder folder;
    return folder;
}

// Reads in binary mode, so the comparison sees the bytes exactly as stored.
std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void ConsoleBackup(benchmark::State& state, long long n)
{
    const fs::path folder = TheFolder().Path();
    const std::string instance = (folder / ("i" + std::to_string(n))).string();
    const std::string ourScript = (folder / ("ours" + std::to_string(n) + ".bdf")).string();
    const std::string baseScript = (folder / ("base" + std::to_string(n) + ".bdf")).string();
    // The library may call this function several times for one size while it settles on an
    // iteration count; the instance is made once and then reused.
    if (!fs::exists(instance) &&
        !bench::RunProgram({Console(), "--instance", instance, "init-demo", "--tablespaces", std::to_string(n)})) {
        state.SkipWithError("sorvcon init-demo did not make the instance");
        return;
    }
    // The script path is the same in every run, so from the second run on the file already exists,
    // hence the replace option.
    const std::vector<std::string> ours = {Console(),           "--instance",  instance, "backup",
                                           "--all-tablespaces", "--directory", "/save",  "--script",
                                           ourScript,           "--replace",   "yes"};
    const std::vector<std::string> base = {SORV_BACKUP_BASELINE, instance, baseScript, "/save"};
    if (!bench::RunProgram(ours) || !bench::RunProgram(base)) {
        state.SkipWithError("a first run of the console or the baseline failed");
        return;
    }
    if (Bytes(ourScript) != Bytes(baseScript)) {
        state.SkipWithError("the baseline's script differs from the console's");
        return;
    }
    Clock::duration baseTime{};
    // The baseline goes first, and the middle clock reading closes its time and opens the
    // console's. A failed pair leaves the loop before either time is recorded.
    for (auto _ : state) {
        const auto start = Clock::now();
        const bool baseRan = bench::RunProgram(base);
        const auto between = Clock::now();
        const bool oursRan = bench::RunProgram(ours);
        const auto end = Clock::now();
        if (!baseRan || !oursRan) {
            state.SkipWithError(baseRan ? "the console did not run" : "the baseline did not run");
            break;
        }
        baseTime += between - start;
        state.SetIterationTime(Seconds(end - between));
    }
    // Mean baseline time in microseconds: 0.5 s over 100 iterations gives 5000. The floor of 1
    // avoids dividing by zero.
    state.counters["raw_us"] =
        1e6 * Seconds(baseTime) / static_cast<double>(std::max<long long>(state.iterations(), 1));
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    for (const long long n : {10LL, 1000LL, 10000LL, 100000LL}) {
        // n is captured by value because the lambda runs in RunSpecifiedBenchmarks, after this
        // loop has ended.
        auto* registered = benchmark::RegisterBenchmark(("ConsoleBackup/" + std::to_string(n)).c_str(),
                                                        [n](benchmark::State& state) { ConsoleBackup(state, n); });
        // Manual time makes the library use the value from SetIterationTime, which leaves the
        // baseline's share out of the reported figure.
        registered->UseManualTime()->Unit(benchmark::kMicrosecond);
        // A smoke run registers the 10-tablespace case alone, for a single iteration.
        if (bench::Smoke()) {
            registered->Iterations(1);
            break;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
