// Keystroke to preview: one change of a field on the group page (the size
// of a new group with n members) and on the member page (the new name of a
// member of a group with n members) makes the object rebuild its statement
// and ask the session for its text. Baseline: the same statement built with
// plain string appends. Each figure also gives the heap allocations per
// keystroke and the bytes still held afterwards (the session's journal
// keeps one entry per action).

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/bench_support.h"
#include "kel/kelpropertysheet.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"
#include "toolkit/headless_desktop.h"

namespace {

std::atomic<long long> g_allocations{0};
std::atomic<long long> g_liveBytes{0};

} // namespace

// Counts every allocation of the program and the bytes it holds. Neither is
// inlined: the compiler would take the free below for a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size)
{
    void* block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    ++g_allocations;
    g_liveBytes += static_cast<long long>(::malloc_usable_size(block));
    return block;
}
__attribute__((noinline)) void operator delete(void* block) noexcept
{
    if (!block)
        return;
    g_liveBytes -= static_cast<long long>(::malloc_usable_size(block));
    std::free(block);
}
__attribute__((noinline)) void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr int kSizeField = 12537;
constexpr int kMemberNameField = 12539;

// Counts what the loop allocates and keeps, per iteration.
class HeapWatch {
public:
    explicit HeapWatch(benchmark::State& state) : m_state(state) {}
    ~HeapWatch()
    {
        const double iterations = static_cast<double>(m_state.iterations());
        m_state.counters["allocs/key"] = static_cast<double>(g_allocations - m_allocations) / iterations;
        m_state.counters["kept B/key"] = static_cast<double>(g_liveBytes - m_live) / iterations;
    }

private:
    benchmark::State& m_state;
    long long m_allocations = g_allocations;
    long long m_live = g_liveBytes;
};

std::string MemberFile(long long i) { return "member" + std::to_string(i) + ".log"; }

void GroupOurs(benchmark::State& state, long long n)
{
    const auto session = bench::Session(bench::Instance(10));
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvRedoLogGroup group;
    group.Init(DruString(), session.get(), KelObject::kelInitCreate);
    for (long long i = 0; i < n; ++i)
        group.AddMember(DruString(MemberFile(i)));
    KelSessPropertySheet sheet("Properties", nullptr, 0);
    sheet.PrepareProperties(&group);
    desktop.Show(sheet);
    const UserAction keystrokes[] = {UserAction::ReplaceText(kSizeField, "12"),
                                     UserAction::ReplaceText(kSizeField, "123")};
    size_t next = 0;
    long long typed = 0;
    {
        const HeapWatch watch(state);
        for (auto _ : state) {
            desktop.Perform(keystrokes[next ^= 1]);
            // The headless desktop's record is the test's, not the console's:
            // let go of it now and then, at a cost spread thin.
            if (++typed % 4096 == 0)
                desktop.ClearTranscript();
        }
    }
    if (group.GetSQLText().Find("member0.log") < 0)
        state.SkipWithError("the preview does not show the members");
    desktop.Close(sheet);
}

void GroupBase(benchmark::State& state, long long n)
{
    std::vector<std::string> members;
    for (long long i = 0; i < n; ++i)
        members.push_back(MemberFile(i));
    size_t next = 0;
    const char* const sizes[] = {"12", "123"};
    const HeapWatch watch(state);
    for (auto _ : state) {
        std::string text = "CREATE LOG GROUP 4 MEMBERS (";
        for (size_t i = 0; i < members.size(); ++i) {
            if (i > 0)
                text += ", ";
            text += '\'';
            for (const char ch : members[i]) {
                if (ch == '\'')
                    text += '\'';
                text += ch;
            }
            text += '\'';
        }
        text += ") SIZE ";
        text += sizes[next ^= 1];
        text += 'K';
        benchmark::DoNotOptimize(text);
    }
}

void MemberOurs(benchmark::State& state, long long n)
{
    const auto instance = bench::Instance(10, 3, n);
    const auto session = bench::Session(instance);
    const std::string first = instance->LogGroups().front().members.front();
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    SorvRedoLogMember member;
    member.Init(DruString(first), session.get(), 0);
    KelSessPropertySheet sheet("Properties", nullptr, 0);
    sheet.PrepareProperties(&member);
    desktop.Show(sheet);
    const UserAction keystrokes[] = {UserAction::ReplaceText(kMemberNameField, "renamed1.log"),
                                     UserAction::ReplaceText(kMemberNameField, "renamed12.log")};
    size_t next = 0;
    long long typed = 0;
    {
        const HeapWatch watch(state);
        for (auto _ : state) {
            desktop.Perform(keystrokes[next ^= 1]);
            if (++typed % 4096 == 0)
                desktop.ClearTranscript();
        }
    }
    if (member.GetSQLText().Find("renamed") < 0)
        state.SkipWithError("the preview does not show the new name");
    desktop.Close(sheet);
}

void MemberBase(benchmark::State& state, long long n)
{
    const std::string first = bench::Instance(10, 3, n)->LogGroups().front().members.front();
    const char* const names[] = {"renamed1.log", "renamed12.log"};
    size_t next = 0;
    const HeapWatch watch(state);
    for (auto _ : state) {
        std::string text = "RENAME LOG MEMBER '";
        text += first;
        text += "' TO '";
        text += names[next ^= 1];
        text += '\'';
        benchmark::DoNotOptimize(text);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::UseBuildHome(argv);
    bench::Pair("GroupKeystroke", GroupOurs, GroupBase, {1, 10, 100, 1000});
    bench::Pair("MemberKeystroke", MemberOurs, MemberBase, {1, 10, 100, 1000});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
