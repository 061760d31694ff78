// The backup script writer against the least a program must do to put the
// same bytes in a file's place: open a new file, write, fsync, rename. The
// writer renders the ten lines in pieces handed to the new version as they
// are made and replaces the file as the wizard does (links followed, the old
// file's permissions kept, the folder synced after the rename). Both run
// alternately in the same iterations, on the same folder, so each figure
// stands beside its baseline as a ratio of medians over the iterations (a
// median shrugs off the moments another program has the disk):
// speed_vs_raw = raw time / writer time (1.0: as fast as the raw steps).
// speed_vs_raw_synced compares with the raw steps plus the folder's fsync,
// which the replacement needs to survive a power cut.
//
// Run: build/bench/bench_writer [--benchmark_filter=...]
// The folder is SORV_BENCH_DIR, else the system's temporary folder.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bdf/backupdefinition.h"
#include "toolkit/replacementfile.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Two datafiles per tablespace, with names of the length a real instance has.
BackupDefinition Definition(int tablespaces)
{
    BackupDefinition definition;
    definition.instance = "DEMO";
    definition.destination = "/backup/nightly";
    for (int ts = 0; ts < tablespaces; ++ts) {
        const std::string name = "TS" + std::to_string(ts);
        definition.tablespaces.push_back(name);
        definition.fileCounts.push_back(2);
        for (int file = 1; file <= 2; ++file)
            definition.datafiles.push_back("/u01/data/demo/" + name + "_0" + std::to_string(file) + ".dbf");
    }
    return definition;
}

fs::path BenchFolder()
{
    const char* chosen = std::getenv("SORV_BENCH_DIR");
    const fs::path folder =
        fs::path(chosen && *chosen ? chosen : fs::temp_directory_path().string()) / ("sorv-bench-writer-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    return folder;
}

void Check(bool ok, benchmark::State& state, const char* what)
{
    if (!ok)
        state.SkipWithError(what);
}

void SyncFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ::fsync(fd);
    ::close(fd);
}

// open, write, fsync, close, rename: the raw steps for the same bytes.
bool RawReplace(const std::string& bytes, const fs::path& temporary, const fs::path& target)
{
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ::rename(temporary.c_str(), target.c_str()) == 0 && ok;
}

// What the wizard's writer does with the same values.
void WriterReplace(const BackupDefinition& definition, const fs::path& target)
{
    CReplacementFile file{CString(target.string())};
    if (!file.Open())
        throw CFileException(CFileException::genericException, 0, CString(target.string()));
    BackupScriptText text([&file](std::string_view piece) { file.Write(piece.data(), piece.size()); });
    RenderBackupScript(definition, text);
    file.Commit();
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

void ScriptWriter(benchmark::State& state)
{
    const BackupDefinition definition = Definition(static_cast<int>(state.range(0)));
    const std::string bytes = RenderBackupScript(definition);
    const fs::path folder = BenchFolder();
    const fs::path ours = folder / "writer.bdf";
    const fs::path raw = folder / "raw.bdf";
    const fs::path rawTemporary = folder / ".raw.bdf.tmp";
    std::vector<double> oursTimes, rawTimes, syncedTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        try {
            WriterReplace(definition, ours);
        } catch (CFileException&) {
            Check(false, state, "the writer failed");
            break;
        }
        const auto written = Clock::now();
        Check(RawReplace(bytes, rawTemporary, raw), state, "the raw steps failed");
        const auto rawDone = Clock::now();
        Check(RawReplace(bytes, rawTemporary, raw), state, "the raw steps failed");
        SyncFolder(folder);
        const auto syncedDone = Clock::now();
        oursTimes.push_back(Seconds(written - start));
        rawTimes.push_back(Seconds(rawDone - written));
        syncedTimes.push_back(Seconds(syncedDone - rawDone));
        state.SetIterationTime(oursTimes.back());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // raw_us is a mean, as the benchmark's own time is (scripts/bench.sh pairs
    // the two); the ratios come from the medians.
    double rawTotal = 0;
    for (const double time : rawTimes)
        rawTotal += time;
    state.counters["raw_us"] = rawTimes.empty() ? 0 : 1e6 * rawTotal / static_cast<double>(rawTimes.size());
    const double writer = Median(oursTimes);
    state.counters["writer_median_us"] = 1e6 * writer;
    state.counters["raw_median_us"] = 1e6 * Median(rawTimes);
    state.counters["raw_synced_median_us"] = 1e6 * Median(syncedTimes);
    state.counters["speed_vs_raw"] = writer > 0 ? Median(rawTimes) / writer : 0;
    state.counters["speed_vs_raw_synced"] = writer > 0 ? Median(syncedTimes) / writer : 0;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}
BENCHMARK(ScriptWriter)->RangeMultiplier(10)->Range(10, 100000)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The rendering alone, in memory: what the writer adds before the file steps.
void RenderScript(benchmark::State& state)
{
    const BackupDefinition definition = Definition(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderBackupScript(definition));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(RenderBackupScript(definition).size()));
}
BENCHMARK(RenderScript)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMicrosecond);

// The job runner's reading of the same script: every line through the Tcl
// list parser, linear in the script's length.
void ReadScript(benchmark::State& state)
{
    const std::string bytes = RenderBackupScript(Definition(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadBackupScript(bytes));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(ReadScript)->RangeMultiplier(10)->Range(10, 100000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
