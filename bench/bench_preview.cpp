// How long the live preview takes: every keystroke on a page makes the
// object rebuild its statement and ask the session for its text.
//
// Run: ZUNDER_HOME=build/home build/bench/bench_preview

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "demo_instance.h"
#include "lumsql/comazses.h"
#include "redolog/sorvrg.h"
#include "toolkit/headless_desktop.h"

namespace {

using Instance = BenchInstance;

void RenderAddMemberText(benchmark::State& state)
{
    Instance instance;
    LumParamSet in;
    in.AddItem("'a.log', 'b.log'");
    in.AddItem("REUSE");
    in.AddItem("3");
    DruString text;
    for (auto _ : state) {
        instance.session.DoSQLActionText("AddRedoLogMember", text, &in, nullptr);
        benchmark::DoNotOptimize(text);
        instance.session.ClearJournal();
    }
}
BENCHMARK(RenderAddMemberText);

// One typed character of a size: SetSize rebuilds the clause and the preview.
void GroupPreviewPerKeystroke(benchmark::State& state)
{
    Instance instance;
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvRedoLogGroup group;
    group.Init(DruString(), &instance.session, KelObject::kelInitCreate);
    for (int i = 0; i < state.range(0); ++i)
        group.AddMember(DruString("member" + std::to_string(i) + ".log"));
    unsigned size = 1;
    for (auto _ : state) {
        group.SetSize(size++, SorvUnitK);
        instance.session.ClearJournal();
    }
}
BENCHMARK(GroupPreviewPerKeystroke)->Arg(2)->Arg(64);

} // namespace

BENCHMARK_MAIN();
