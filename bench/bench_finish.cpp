// Finish on the backup wizard's last page with every tablespace chosen: the
// datafile query per tablespace and the checks, up to the script writer
// (which has its own benchmark). Baseline: one prepared statement of the
// dictionary doing the same reads in a plain loop.

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "backup/sorvtsentry.h"
#include "backup/sorvtswids.h"
#include "bench/bench_support.h"
#include "bench/bench_wizard.h"

namespace {

using namespace sorvtsw;

// The wizard on its last page with all n tablespaces chosen, a directory to
// copy to and no script path, so that Finish stops just before writing.
void WalkToFinish(bench::Wizard& wizard, long long n)
{
    wizard.Open();
    wizard.Next();
    for (long long i = 0; i < n; ++i)
        wizard.AddLast();
    wizard.Next();
    wizard.Do(UserAction::ClickOn(kDirectory));
    wizard.Do(UserAction::ReplaceText(kDirectoryEdit, "/backup"));
    wizard.Do(UserAction::FocusOn(kDirectory));
    wizard.Next();
    wizard.Do(UserAction::ReplaceText(kScriptFile, ""));
}

long long DatafilesRead(const SorvTablespace& tablespace)
{
    long long files = 0;
    for (POSITION pos = tablespace.m_tsEntryList.GetHeadPosition(); pos;)
        files += static_cast<const SorvTsEntry*>(tablespace.m_tsEntryList.GetNext(pos))->m_datafiles.GetSize();
    return files;
}

void Ours(benchmark::State& state, long long n)
{
    bench::Wizard wizard(n);
    WalkToFinish(wizard, n);
    for (auto _ : state) {
        wizard.desktop.QueueAnswer(IDOK); // for "no script file"
        wizard.Do(UserAction::PressButton(CPropertySheet::Button::Finish));
        state.PauseTiming();
        wizard.session->ClearJournal();
        wizard.desktop.ClearTranscript();
        state.ResumeTiming();
    }
    bench::RecordPeakMemory(state);
    if (DatafilesRead(wizard.tablespace) != 2 * n)
        state.SkipWithError("Finish did not read every datafile");
}

void Base(benchmark::State& state, long long n)
{
    const auto instance = bench::Instance(n);
    std::vector<std::string> names;
    for (const LumInstance::Tablespace& tablespace : instance->Tablespaces())
        names.push_back(tablespace.name);
    sqlite3* db = nullptr;
    sqlite3_open_v2(bench::DictionaryPath(*instance).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT file_name FROM datafile WHERE tablespace = ?1 ORDER BY seq", -1, &stmt, nullptr);
    long long files = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::string>> datafiles(names.size());
        files = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            sqlite3_bind_text(stmt, 1, names[i].data(), static_cast<int>(names[i].size()), SQLITE_STATIC);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                datafiles[i].emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
                ++files;
            }
            sqlite3_reset(stmt);
        }
        benchmark::DoNotOptimize(datafiles);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    if (files != 2 * n)
        state.SkipWithError("the loop did not read every datafile");
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    bench::Pair("Finish", Ours, Base, {10, 100, 1000, 10000, 100000});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
