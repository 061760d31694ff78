// How long the navigator takes to open a large instance (10,000
// tablespaces with 2 datafiles each, 100 groups of 2 members): the tree
// makes the tablespace items when their folder is opened and each one's
// datafiles when it is. "ours" is the window as it opens; "base" is the
// same window with every item made at once (every folder opened), the
// fill a tree without lazy items would do; "read" is the dictionary read
// alone, the floor under both. Opening the tablespace folder afterwards
// makes its 10,000 items (ours), or those and every datafile item (base).
//
// Run: ZUNDER_HOME=build/home build/bench/bench_navigator (starts its own
// Xvfb when no display is set)

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/treectrl.h>

#include "console/gui/navigator.h"
#include "lumsql/luminstance.h"
#include "wxdesk/wx_desktop.h"

namespace {

struct BigInstance {
    explicit BigInstance(long long tablespaces)
        : folder(std::filesystem::temp_directory_path() /
                 ("sorv-bench-nav-" + std::to_string(::getpid()) + "-" + std::to_string(tablespaces)))
    {
        LumDemoShape shape;
        shape.tablespaces = tablespaces;
        shape.datafilesPerTablespace = 2;
        shape.groups = 100;
        shape.membersPerGroup = 2;
        LumInstance::CreateDemo((folder / "BIG").string(), "BIG", shape);
    }
    ~BigInstance()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    std::string Path() const { return (folder / "BIG").string(); }
    std::filesystem::path folder;
};

const BigInstance& Instance(long long tablespaces)
{
    static std::map<long long, std::unique_ptr<BigInstance>> made;
    auto& slot = made[tablespaces];
    if (!slot)
        slot = std::make_unique<BigInstance>(tablespaces);
    return *slot;
}

void ExpandEverything(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    tree.Expand(item);
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(item, cookie); child.IsOk(); child = tree.GetNextChild(item, cookie))
        ExpandEverything(tree, child);
}

void Open(benchmark::State& state, bool everything)
{
    const BigInstance& instance = Instance(state.range(0));
    WxDesktop desktop;
    ScopedDesktop installed(desktop);
    for (auto _ : state) {
        auto* frame = new NavigatorFrame(desktop);
        frame->OpenInstance(instance.Path());
        if (everything)
            ExpandEverything(*frame->Tree(), frame->Tree()->GetRootItem());
        benchmark::DoNotOptimize(frame->Tree()->GetCount());
        state.PauseTiming();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

// Opening the tablespace folder once the window is up: its 10,000 items
// (ours), or those with every datafile item under them (base).
void OpenFolder(benchmark::State& state, bool everything)
{
    const BigInstance& instance = Instance(state.range(0));
    WxDesktop desktop;
    ScopedDesktop installed(desktop);
    for (auto _ : state) {
        state.PauseTiming();
        auto* frame = new NavigatorFrame(desktop);
        frame->OpenInstance(instance.Path());
        frame->Select(NavigatorFrame::NodeKind::Tablespaces, "");
        wxArrayTreeItemIds selected;
        frame->Tree()->GetSelections(selected);
        state.ResumeTiming();
        if (everything)
            ExpandEverything(*frame->Tree(), selected[0]);
        else
            frame->Tree()->Expand(selected[0]);
        benchmark::DoNotOptimize(frame->Tree()->GetCount());
        state.PauseTiming();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}

void NavigatorOpenOurs(benchmark::State& state) { Open(state, false); }
void NavigatorOpenBase(benchmark::State& state) { Open(state, true); }

void NavigatorFolderOurs(benchmark::State& state) { OpenFolder(state, false); }
void NavigatorFolderBase(benchmark::State& state) { OpenFolder(state, true); }

void NavigatorOpenRead(benchmark::State& state)
{
    const BigInstance& instance = Instance(state.range(0));
    for (auto _ : state) {
        auto opened = LumInstance::Open(instance.Path());
        benchmark::DoNotOptimize(opened->LogGroups().size() + opened->Tablespaces().size());
    }
}

// Registered with the size in main: a smoke run (SORV_BENCH_SMOKE) opens a
// small instance once, to show the benchmark works.
void Register(long long size)
{
    const std::pair<const char*, void (*)(benchmark::State&)> cases[] = {
        {"NavigatorOpen/ours", NavigatorOpenOurs},
        {"NavigatorOpen/base", NavigatorOpenBase},
        {"NavigatorTablespaceFolder/ours", NavigatorFolderOurs},
        {"NavigatorTablespaceFolder/base", NavigatorFolderBase},
        {"NavigatorOpen/read", NavigatorOpenRead},
    };
    for (const auto& [name, body] : cases) {
        auto* registered = benchmark::RegisterBenchmark(name, body)->Arg(size)->Unit(benchmark::kMicrosecond);
        if (size < 10000)
            registered->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The window needs an X server: without a display, run on one of our own.
    if (!std::getenv("DISPLAY")) {
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        args.insert(args.end(), argv, argv + argc);
        args.push_back(nullptr);
        ::execvp("xvfb-run", args.data());
        std::perror("bench_navigator: xvfb-run");
        return 1;
    }
    if (!std::getenv("ZUNDER_HOME"))
        setenv("ZUNDER_HOME", SORV_BENCH_HOME, 1);
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    Register(std::getenv("SORV_BENCH_SMOKE") ? 10 : 10000);
    benchmark::Initialize(&argc, argv);
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return 0;
}
