// Page 2 of the backup wizard at many tablespaces: filling its lists when
// it is first shown (with nothing chosen, and with every tablespace chosen
// in an earlier run), and moving one name to the chosen list and back.
// Baselines: the same names read by one prepared statement into a plain
// array (with a hash set standing for "already chosen"), and one name moved
// between two plain arrays.

#include <sqlite3.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "backup/sorvtswids.h"
#include "bench/bench_support.h"
#include "bench/bench_wizard.h"

namespace {

using namespace sorvtsw;

// Opens the wizard and goes to page 2, which fills its lists.
void ShowPage2(bench::Wizard& wizard)
{
    wizard.Open();
    wizard.Next();
}

void FillOurs(benchmark::State& state, long long n, bool chosenBefore)
{
    bench::Wizard wizard(n);
    if (chosenBefore) {
        ShowPage2(wizard);
        for (long long i = 0; i < n; ++i)
            wizard.AddLast();
    }
    for (auto _ : state) {
        state.PauseTiming();
        wizard.Close();
        wizard.Open();
        wizard.session->ClearJournal();
        wizard.desktop.ClearTranscript();
        state.ResumeTiming();
        wizard.Next();
    }
    bench::RecordPeakMemory(state);
    const int listed = wizard.List(kAvailable).GetCount() + wizard.List(kChosen).GetCount();
    if (listed != n)
        state.SkipWithError("page 2 does not list every tablespace once");
}

void FillBase(benchmark::State& state, long long n, bool chosenBefore)
{
    const auto instance = bench::Instance(n);
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::DictionaryPath(*instance).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM tablespace ORDER BY seq", -1, &stmt, nullptr);
    std::unordered_set<std::string> chosen;
    std::vector<std::string> chosenList;
    if (chosenBefore) {
        for (const LumInstance::Tablespace& tablespace : instance->Tablespaces()) {
            chosen.insert(tablespace.name);
            chosenList.push_back(tablespace.name);
        }
    }
    for (auto _ : state) {
        std::vector<std::string> shownChosen(chosenList);
        std::vector<std::string> available;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string name(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                             static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
            if (!chosen.contains(name))
                available.push_back(std::move(name));
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(available);
        benchmark::DoNotOptimize(shownChosen);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

// One Add (select the name, click Add) with half the tablespaces chosen;
// the Remove that puts it back is not timed, and the other way round.
void MoveOurs(benchmark::State& state, long long n, bool add)
{
    bench::Wizard wizard(n);
    ShowPage2(wizard);
    for (long long i = 0; i < n / 2; ++i)
        wizard.AddLast();
    for (auto _ : state) {
        if (add) {
            wizard.AddLast();
        } else {
            state.PauseTiming();
            wizard.AddLast();
            state.ResumeTiming();
        }
        if (add) {
            state.PauseTiming();
            wizard.RemoveLast();
            wizard.desktop.ClearTranscript();
            state.ResumeTiming();
        } else {
            wizard.RemoveLast();
            state.PauseTiming();
            wizard.desktop.ClearTranscript();
            state.ResumeTiming();
        }
    }
}

void MoveBase(benchmark::State& state, long long n, bool add)
{
    std::vector<std::string> available;
    std::vector<std::string> chosen;
    std::unordered_set<std::string> entries;
    for (long long i = 0; i < n; ++i)
        (i < n / 2 ? chosen : available).push_back("TS" + std::to_string(100000 + i));
    for (const std::string& name : chosen)
        entries.insert(name);
    const auto move = [](std::vector<std::string>& from, std::vector<std::string>& to) {
        to.push_back(std::move(from.back()));
        from.pop_back();
    };
    for (auto _ : state) {
        if (add) {
            move(available, chosen);
            entries.insert(chosen.back());
            state.PauseTiming();
            entries.erase(chosen.back());
            move(chosen, available);
            state.ResumeTiming();
        } else {
            state.PauseTiming();
            move(available, chosen);
            entries.insert(chosen.back());
            state.ResumeTiming();
            entries.erase(chosen.back());
            move(chosen, available);
        }
        benchmark::DoNotOptimize(chosen.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    const std::vector<long long> sizes = {10, 100, 1000, 10000, 100000};
    using State = benchmark::State;
    bench::Pair(
        "Page2Fill", [](State& s, long long n) { FillOurs(s, n, false); },
        [](State& s, long long n) { FillBase(s, n, false); }, sizes);
    bench::Pair(
        "Page2FillAllChosen", [](State& s, long long n) { FillOurs(s, n, true); },
        [](State& s, long long n) { FillBase(s, n, true); }, sizes);
    bench::Pair(
        "Page2Add", [](State& s, long long n) { MoveOurs(s, n, true); },
        [](State& s, long long n) { MoveBase(s, n, true); }, sizes);
    bench::Pair(
        "Page2Remove", [](State& s, long long n) { MoveOurs(s, n, false); },
        [](State& s, long long n) { MoveBase(s, n, false); }, sizes);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
