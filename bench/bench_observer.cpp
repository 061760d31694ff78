// What watching the window model costs: one typed character on the group
// page with no observer (the baseline) and with observers that mirror
// every change, as a graphical desktop does.
//
// Run: ZUNDER_HOME=build/home build/bench/bench_observer

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "kel/kelpropertysheet.h"
#include "lumsql/comazses.h"
#include "redolog/sorvrg.h"
#include "toolkit/headless_desktop.h"

namespace {

struct Instance {
    Instance()
        : folder(std::filesystem::temp_directory_path() / ("sorv-bench-" + std::to_string(::getpid()))),
          session(LumRepository::LoadFromHome(), LumInstance::CreateDemo((folder / "DEMO").string(), "DEMO"))
    {
    }
    ~Instance()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::filesystem::path folder;
    CoMazSes session;
};

// Counts the changes, as a mirror would look each one up.
class CountingObserver : public WindowObserver {
public:
    void WindowChanged(CWnd& window, Change change) override
    {
        benchmark::DoNotOptimize(&window);
        benchmark::DoNotOptimize(change);
        ++changes;
    }
    long changes = 0;
};

// One character typed into the file name field of group 1's page.
void TypeACharacter(benchmark::State& state)
{
    Instance instance;
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvRedoLogGroup group;
    group.Init("1", &instance.session, 0);
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    sheet.PrepareProperties(&group);
    desktop.Show(sheet);
    std::vector<std::unique_ptr<CountingObserver>> observers;
    std::vector<std::unique_ptr<ScopedWindowObserver>> watching;
    for (int i = 0; i < state.range(0); ++i) {
        observers.push_back(std::make_unique<CountingObserver>());
        watching.push_back(std::make_unique<ScopedWindowObserver>(*observers.back()));
    }
    const UserAction type = UserAction::TypeText(12533, "x");
    const UserAction clear = UserAction::ReplaceText(12533, "");
    int typed = 0;
    for (auto _ : state) {
        desktop.Perform(type);
        // A field grows no longer than a file name would.
        if (++typed % 64 == 0) {
            state.PauseTiming();
            desktop.Perform(clear);
            desktop.ClearTranscript();
            state.ResumeTiming();
        }
    }
    watching.clear();
    desktop.Close(sheet);
}
BENCHMARK(TypeACharacter)->Arg(0)->Arg(1)->Arg(4);

} // namespace

BENCHMARK_MAIN();
