// The restore's speed beside what a person would do by hand, in the same
// run: from a run folder (check the backup whole, write each copy beside
// its datafile while hashing it, sync, swap) beside cp of the stored files
// into a folder beside the datafiles, sync and openssl dgst -sha256 of the
// copies; and from tape (one pass, each member written beside its datafile
// and hashed) beside tar -xf, sync and openssl dgst -sha256. Names follow
// "<case>/ours/<MiB>" and "<case>/base/<MiB>", as bench_backup's;
// SORV_BENCH_BACKUP_MIB, SORV_BENCH_BACKUP_DIR and SORV_BENCH_SMOKE are
// read as there.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "bdf/backupdefinition.h"
#include "jobs/backup_runner.h"
#include "jobs/restore_runner.h"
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

class Quiet : public BackupProgress {};

// The demo instance with its datafiles filled to the total, and a backup of
// it in a run folder and on a tape file, made once.
struct Setup {
    fs::path root;
    std::string instanceFolder;
    std::string runFolder;
    std::string tape;
    std::uint64_t bytes = 0;

    Setup()
    {
        const char* folder = std::getenv("SORV_BENCH_BACKUP_DIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/sorv-bench-restore-XXXXXX";
        root = mkdtemp(pattern.data());
        instanceFolder = (root / "DEMO").string();
        const auto instance = LumInstance::CreateDemo(instanceFolder, "DEMO");
        size_t files = 0;
        for (const LumInstance::Tablespace& tablespace : instance->Tablespaces())
            files += tablespace.datafiles.size();
        const std::uint64_t each = (static_cast<std::uint64_t>(TotalMib()) << 20) / files;
        LumFillDatafiles(*instance, each);
        bytes = each * files;
        fs::create_directories(root / "backups");
        runFolder = BackUp(*instance, CopyProcedure::ToDirectory, (root / "backups").string());
        tape = BackUp(*instance, CopyProcedure::ToTape, (root / "backup.tar").string());
    }
    ~Setup() { fs::remove_all(root); }

    // A DOWN backup of every tablespace; where it is.
    std::string BackUp(LumInstance& instance, CopyProcedure procedure, const std::string& destination) const
    {
        BackupDefinition definition;
        definition.instance = instance.Name();
        definition.databaseUp = false;
        for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
            definition.tablespaces.push_back(tablespace.name);
            definition.fileCounts.push_back(static_cast<int>(tablespace.datafiles.size()));
            definition.datafiles.insert(definition.datafiles.end(), tablespace.datafiles.begin(),
                                        tablespace.datafiles.end());
        }
        definition.procedure = procedure;
        definition.destination = destination;
        const std::string script = (root / "bench.bdf").string();
        FILE* file = std::fopen(script.c_str(), "wb");
        const std::string text = RenderBackupScript(definition);
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
        BackupRunOptions options;
        options.script = script;
        options.instanceFolder = instanceFolder;
        options.logFolder = (root / "log").string();
        Quiet quiet;
        BackupCancel cancel{false};
        return RunBackupScript(options, quiet, cancel).folder;
    }

    // Where the baselines put their copies: beside the datafiles, on their file system.
    std::string Beside() const { return instanceFolder + "/datafiles/by-hand"; }
};

Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

double& BaselineSeconds()
{
    static double seconds = 0;
    return seconds;
}

void Timed(benchmark::State& state, bool base, const std::function<void()>& body, const std::function<void()>& cleanup)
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
    state.counters["x_base"] = 0;
    if (base)
        BaselineSeconds() = perIteration;
    else if (perIteration > 0)
        state.counters["x_base"] = BaselineSeconds() / perIteration;
}

void MustSucceed(int status, benchmark::State& state, const std::string& what)
{
    if (status != 0)
        state.SkipWithError((what + " failed").c_str());
}

void Restore(benchmark::State& state, RestoreOptions options)
{
    options.instanceFolder = TheSetup().instanceFolder;
    options.logFolder = (TheSetup().root / "log").string();
    Quiet quiet;
    BackupCancel cancel{false};
    const BackupResult result = RestoreFromBackup(options, quiet, cancel);
    if (result.outcome != BackupOutcome::Complete)
        state.SkipWithError(result.text.c_str());
}

void RemoveBeside() { fs::remove_all(TheSetup().Beside()); }

void FolderBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string beside = Quoted(setup.Beside());
    Timed(
        state, true,
        [&] {
            fs::create_directories(setup.Beside());
            MustSucceed(std::system(("cp " + Quoted(setup.runFolder) + "/*/* " + beside + " && sync " + beside +
                                     "/* && openssl dgst -sha256 " + beside + "/* > /dev/null")
                                        .c_str()),
                        state, "cp, sync, openssl dgst");
        },
        RemoveBeside);
}

void FolderOurs(benchmark::State& state)
{
    RestoreOptions options;
    options.runFolder = TheSetup().runFolder;
    Timed(
        state, false, [&] { Restore(state, options); }, [] {});
}

void TapeBase(benchmark::State& state)
{
    const Setup& setup = TheSetup();
    const std::string beside = Quoted(setup.Beside());
    Timed(
        state, true,
        [&] {
            fs::create_directories(setup.Beside());
            MustSucceed(std::system(("tar -xf " + Quoted(setup.tape) + " -C " + beside + " && sync " + beside +
                                     "/*/* && openssl dgst -sha256 " + beside + "/*/* > /dev/null")
                                        .c_str()),
                        state, "tar -xf, sync, openssl dgst");
        },
        RemoveBeside);
}

void TapeOurs(benchmark::State& state)
{
    RestoreOptions options;
    options.tape = TheSetup().tape;
    Timed(
        state, false, [&] { Restore(state, options); }, [] {});
}

void Register()
{
    const std::string size = "/" + std::to_string(TotalMib());
    const int iterations = Smoke() ? 1 : 3;
    // Each baseline runs just before ours, which shows the ratio to it.
    for (const auto& [name, body] :
         std::vector<std::pair<std::string, void (*)(benchmark::State&)>>{{"restore-folder/base", FolderBase},
                                                                          {"restore-folder/ours", FolderOurs},
                                                                          {"restore-tape/base", TapeBase},
                                                                          {"restore-tape/ours", TapeOurs}}) {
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
