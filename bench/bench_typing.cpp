// A scenario's type line of 20 kB, 200 kB and 2 MB into the file name field
// of group 1's page, played whole on the headless desktop: read, performed
// a character at a time (each with the field's text-changed notification
// and the page's handler), recorded, and the transcript written. Baseline:
// the same characters appended to a string one at a time, and the line
// copied once as the transcript would hold it. Both grow in proportion to
// the text; the figures give bytes per second as well.

#include <sstream>
#include <string>

#include "bench/bench_support.h"
#include "console/scenario/headlessdriver.h"
#include "console/scenario/scenariorunner.h"

namespace {

std::string TypeLine(long long length)
{
    return "start group 1\ntype \"" + std::string(static_cast<size_t>(length), 'a') +
           "\" into \"File name\"\npress Cancel\n";
}

void TypingOurs(benchmark::State& state, long long length)
{
    const auto instance = bench::Instance(4);
    RecordingSession session(LumRepository::LoadFromHome(), instance);
    const std::string text = TypeLine(length);
    for (auto _ : state) {
        const Scenario scenario = ParseScenario(text, "typing.scn", {});
        HeadlessScenarioDriver driver;
        ScenarioRunner runner(scenario, driver, session, {});
        std::ostringstream errors;
        if (runner.Run(errors) != 0)
            state.SkipWithError(errors.str().c_str());
        benchmark::DoNotOptimize(runner.Transcript());
    }
    state.SetBytesProcessed(state.iterations() * length);
}

void TypingBase(benchmark::State& state, long long length)
{
    const std::string text = TypeLine(length);
    for (auto _ : state) {
        std::string field;
        for (const char ch : text.substr(text.find('"') + 1, static_cast<size_t>(length)))
            field += ch;
        std::string transcript = "action: type \"" + field + "\" into 12533\n";
        benchmark::DoNotOptimize(transcript);
    }
    state.SetBytesProcessed(state.iterations() * length);
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    bench::Pair("Typing", TypingOurs, TypingBase, {20000, 200000, 2000000});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
