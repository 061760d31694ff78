/*
 * Makes the instances, sessions and registrations that the benchmark programs share. A program
 * first settles its home, which may restart it, then registers its pairs, and the bodies run later
 * ask for instances. Instances are cached by shape in one static object, so bodies asking for the
 * same shape work on the same instance and see each other's changes to it.
 */
#include "bench/bench_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <tuple>

extern char** environ;

namespace fs = std::filesystem;

namespace bench {

namespace {

// The instances of one run, in one folder removed when the program ends.
class Instances {
public:
    ~Instances()
    {
        // Members outlive this body, so the map lets go of its instances here, before their folder
        // is deleted.
        m_instances.clear();
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

    std::shared_ptr<LumInstance> Get(long long tablespaces, long long groups, long long members)
    {
        // The lookup has already inserted the empty entry, so the size counts it: the first folder
        // is i1, the second i2.
        auto& instance = m_instances[{tablespaces, groups, members}];
        if (!instance) {
            const fs::path folder = m_folder / std::string("i").append(std::to_string(m_instances.size()));
            instance = LumInstance::CreateDemo(folder.string(), "BENCH",
                                               {.tablespaces = tablespaces,
                                                .datafilesPerTablespace = 2,
                                                .groups = groups,
                                                .membersPerGroup = members});
        }
        return instance;
    }

private:
    // The process id keeps programs running at the same time in separate folders.
    fs::path m_folder = fs::temp_directory_path() / std::string("sorv-bench-").append(std::to_string(::getpid()));
    std::map<std::tuple<long long, long long, long long>, std::shared_ptr<LumInstance>> m_instances;
};

Instances& TheInstances()
{
    static Instances instances;
    return instances;
}

} // namespace

// Call it first in main: a successful exec never returns and runs no destructors. The restarted
// program finds the variable set and goes on, so it restarts only once.
void UseBuildHome(char** argv)
{
    // The module finds its resources below the home when it is loaded,
    // before main runs: so the program starts again with the home set.
    if (std::getenv("ZUNDER_HOME"))
        return;
    ::setenv("ZUNDER_HOME", SORV_BENCH_HOME, 1);
    ::execv("/proc/self/exe", argv);
}

std::shared_ptr<LumInstance> Instance(long long tablespaces, long long groups, long long membersPerGroup)
{
    return TheInstances().Get(tablespaces, groups, membersPerGroup);
}

std::unique_ptr<CoMazSes> Session(const std::shared_ptr<LumInstance>& instance)
{
    return std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), instance);
}

void RecordPeakMemory(benchmark::State& state)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 51200 becomes 50.
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The first word must be a path, as posix_spawn does not search PATH, and the list must not be
// empty. Error output still reaches the console.
bool RunProgram(const std::vector<std::string>& words)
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
    // Waits only for a child that started; one ended by a signal counts as failed.
    return spawned == 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string DictionaryPath(const LumInstance& instance) { return instance.Folder() + "/dictionary.db"; }

bool Smoke() { return std::getenv("SORV_BENCH_SMOKE") != nullptr; }

void Pair(const std::string& name, const Body& ours, const Body& base, const std::vector<long long>& sizes)
{
    for (const long long size : sizes) {
        for (const auto& [kind, body] : {std::pair{"ours", ours}, std::pair{"base", base}}) {
            // The body is copied into the lambda because it runs after this loop and its pairs are
            // gone.
            auto* registered =
                benchmark::RegisterBenchmark((name + "/" + kind + "/" + std::to_string(size)).c_str(),
                                             [body = body, size](benchmark::State& state) { body(state, size); });
            registered->Unit(benchmark::kMicrosecond)->UseRealTime();
            if (Smoke())
                registered->Iterations(1);
        }
        // Only the first size is registered, so callers list the smallest first.
        if (Smoke())
            break;
    }
}

} // namespace bench
