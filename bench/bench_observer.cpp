// What watching the window model costs: one typed character on the group
// page with n observers that see every change, as a graphical desktop's
// mirror does. Baseline: the same character with nobody watching.
//
// Run: build/bench/bench_observer (scripts/bench.sh shows the ratios)

#include <memory>
#include <vector>

#include "bench/bench_support.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "toolkit/headless_desktop.h"

namespace {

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
void TypeACharacter(benchmark::State& state, long long observerCount)
{
    const auto session = bench::Session(bench::Instance(4));
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvRedoLogGroup group;
    group.Init("1", session.get(), 0);
    KelSessPropertySheet sheet("Group 1", nullptr, 0);
    sheet.PrepareProperties(&group);
    desktop.Show(sheet);
    std::vector<std::unique_ptr<CountingObserver>> observers;
    std::vector<std::unique_ptr<ScopedWindowObserver>> watching;
    for (long long i = 0; i < observerCount; ++i) {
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

void Watched(benchmark::State& state, long long observers) { TypeACharacter(state, observers); }
void Unwatched(benchmark::State& state, long long) { TypeACharacter(state, 0); }

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    bench::Pair("TypeACharacter", Watched, Unwatched, {1, 4});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
