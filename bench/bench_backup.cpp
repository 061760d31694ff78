// The backup runner's speed beside what a person would do by hand, in the
// same run: directory mode (copy, sync, read back and hash every file)
// beside cp of the same files then sha256sum of the copies (and cp, sync,
// openssl dgst -sha256 of them: "directory-synced"), and tape mode
// (a tar stream, hashed as written) beside tar -cf of the same files.
// Names follow "<case>/ours/<MiB>" and "<case>/base/<MiB>"; each "ours"
// also shows its throughput as a ratio of its baseline's (above 1 is
// faster), and of the baseline that also syncs its output to the disk, as
// the runner does before it calls a backup complete ("<case>-synced/base",
// shown by scripts/bench.sh as a baseline of its own). SORV_BENCH_BACKUP_MIB sets the datafiles' total (1024 unless
// set); SORV_BENCH_BACKUP_DIR the folder it works in (/tmp unless set: a
// tmpfs there takes the disk out of the figures); SORV_BENCH_SMOKE runs each
// case once at 1 MiB.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "bdf/backupdefinition.h"
#include "jobs/backup_runner.h"
#include "lumsql/datafilecontent.h"
#include "lumsql/luminstance.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

bool Smoke() { return std::getenv("SORV_BENCH_SMOKE") != nullptr; }

long long TotalMib()
{
    if (Smoke())
        return 1;
    const char* text = std::getenv("SORV_BENCH_BACKUP_MIB");
    return text && std::atoll(text) > 0 ? std::atoll(text) : 1024;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// The demo instance with its seven datafiles filled to the total, made once.
struct Setup {
    fs::path root;
    std::string instanceFolder;
    std::vector<std::string> datafiles;
    std::string instanceName;
    std::uint64_t bytes = 0;

    Setup()
    {
        const char* folder = std::getenv("SORV_BENCH_BACKUP_DIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/sorv-bench-backup-XXXXXX";
        root = mkdtemp(pattern.data());
        instanceFolder = (root / "DEMO").string();
        const auto instance = LumInstance::CreateDemo(instanceFolder, "DEMO");
        for (const LumInstance::Tablespace& tablespace : instance->Tablespaces())
            datafiles.insert(datafiles.end(), tablespace.datafiles.begin(), tablespace.datafiles.end());
        const std::uint64_t each = (static_cast<std::uint64_t>(TotalMib()) << 20) / datafiles.size();
        LumFillDatafiles(*instance, each);
        bytes = each * datafiles.size();
        instanceName = instance->Name();
    }
    ~Setup() { fs::remove_all(root); }

    std::string Script(CopyProcedure procedure, const std::string& destination) const
    {
        const auto instance = LumInstance::Open(instanceFolder);
        BackupDefinition definition;
        definition.instance = instanceName;
        for (const LumInstance::Tablespace& tablespace : instance->Tablespaces()) {
            definition.tablespaces.push_back(tablespace.name);
            definition.fileCounts.push_back(static_cast<int>(tablespace.datafiles.size()));
            definition.datafiles.insert(definition.datafiles.end(), tablespace.datafiles.begin(),
                                        tablespace.datafiles.end());
        }
        definition.procedure = procedure;
        definition.destination = destination;
        const std::string path = (root / "bench.bdf").string();
        FILE* file = std::fopen(path.c_str(), "wb");
        const std::string text = RenderBackupScript(definition);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        return path;
    }

    std::string Files() const
    {
        std::string list;
        for (const std::string& file : datafiles)
            list += " " + Quoted(file);
        return list;
    }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

// Seconds per iteration of each baseline, for the ratio shown beside ours.
std::map<std::string, double>& Baselines()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

void Timed(benchmark::State& state, const std::string& name, bool base, const std::function<void()>& body,
           const std::function<void()>& cleanup)
{
    double total = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        body();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
        cleanup();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TheSetup().bytes));
    const double perIteration = total / static_cast<double>(state.iterations());
    // Every row carries both ratios (a report in columns needs them all); 0 where none applies.
    state.counters["x_base"] = 0;
    state.counters["x_synced"] = 0;
    if (base) {
        Baselines()[name] = perIteration;
        return;
    }
    // One ratio per baseline of the case: "x_base", and "x_synced" for the one that also syncs.
    for (const auto& [baseline, seconds] : Baselines()) {
        if (baseline == name)
            state.counters["x_base"] = seconds / perIteration;
        else if (baseline == name + "-synced")
            state.counters["x_synced"] = seconds / perIteration;
    }
}

void MustSucceed(int status, benchmark::State& state, const std::string& what)
{
    if (status != 0)
        state.SkipWithError((what + " failed").c_str());
}

class Quiet : public BackupProgress {};

void RunScript(benchmark::State& state, const std::string& script)
{
    BackupRunOptions options;
    options.script = script;
    options.instanceFolder = TheSetup().instanceFolder;
    options.logFolder = (TheSetup().root / "log").string();
    Quiet quiet;
    BackupCancel cancel{false};
    const BackupResult result = RunBackupScript(options, quiet, cancel);
    if (result.outcome != BackupOutcome::Complete)
        state.SkipWithError(result.text.c_str());
}

void DirectoryBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string dest = (setup.root / "cp").string();
    Timed(
        state, "directory", true,
        [&] {
            fs::create_directories(dest);
            MustSucceed(std::system(("cp" + setup.Files() + " " + Quoted(dest) + " && sha256sum " + Quoted(dest) +
                                     "/* > /dev/null")
                                        .c_str()),
                        state, "cp then sha256sum");
        },
        [&] { fs::remove_all(dest); });
}

// The copies synced to the disk as the runner does before it calls a backup
// complete, then hashed by openssl (faster here than sha256sum).
void DirectorySyncedBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string dest = (setup.root / "cp").string();
    Timed(
        state, "directory-synced", true,
        [&] {
            fs::create_directories(dest);
            MustSucceed(std::system(("cp" + setup.Files() + " " + Quoted(dest) + " && sync " + Quoted(dest) +
                                     "/* && openssl dgst -sha256 " + Quoted(dest) + "/* > /dev/null")
                                        .c_str()),
                        state, "cp, sync, openssl dgst");
        },
        [&] { fs::remove_all(dest); });
}

void DirectoryOurs(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string dest = (setup.root / "dir").string();
    fs::create_directories(dest);
    const std::string script = setup.Script(CopyProcedure::ToDirectory, dest);
    Timed(
        state, "directory", false, [&] { RunScript(state, script); },
        [&] {
            fs::remove_all(dest);
            fs::create_directories(dest);
        });
}

void TapeBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string tape = (setup.root / "tar.tar").string();
    Timed(
        state, "tape", true,
        [&] { MustSucceed(std::system(("tar -cPf " + Quoted(tape) + setup.Files()).c_str()), state, "tar -cf"); },
        [&] { fs::remove(tape); });
}

void TapeSyncedBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string tape = (setup.root / "tar.tar").string();
    Timed(
        state, "tape-synced", true,
        [&] {
            MustSucceed(std::system(("tar -cPf " + Quoted(tape) + setup.Files() + " && sync " + Quoted(tape)).c_str()),
                        state, "tar -cf, sync");
        },
        [&] { fs::remove(tape); });
}

void TapeOurs(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string tape = (setup.root / "tape.tar").string();
    const std::string script = setup.Script(CopyProcedure::ToTape, tape);
    Timed(
        state, "tape", false, [&] { RunScript(state, script); }, [&] { fs::remove(tape); });
}

void Register()
{
    const std::string size = "/" + std::to_string(TotalMib());
    const int iterations = Smoke() ? 1 : 3;
    // Each baseline runs first, so that ours can show the ratio.
    for (const auto& [name, body] : std::vector<std::pair<std::string, void (*)(benchmark::State&)>>{
             {"directory/base", DirectoryBase},
             {"directory-synced/base", DirectorySyncedBase},
             {"directory/ours", DirectoryOurs},
             {"tape/base", TapeBase},
             {"tape-synced/base", TapeSyncedBase},
             {"tape/ours", TapeOurs}}) {
        benchmark::RegisterBenchmark((name + size).c_str(), body)
            ->Iterations(iterations)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond); // as scripts/bench.sh reads every program
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("ZUNDER_HOME"))
        setenv("ZUNDER_HOME", SORV_BENCH_HOME, 1);
    benchmark::Initialize(&argc, argv);
    Register();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
