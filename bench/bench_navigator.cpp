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

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/listbox.h>
#include <wx/log.h>
#include <wx/treectrl.h>

#include "console/gui/navigator.h"
#include "lumsql/luminstance.h"
#include "wxdesk/wx_desktop.h"
#include "wxdesk/wx_sheet.h"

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

using Clock = std::chrono::steady_clock;

// Runs the event loop until nothing is pending: the screen has settled.
void Settle()
{
    do {
        while (wxTheApp->Pending())
            wxTheApp->Dispatch();
        wxTheApp->ProcessPendingEvents();
    } while (wxTheApp->Pending() || wxTheApp->ProcessIdle());
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

std::vector<std::string> NamesOf(const BigInstance& instance)
{
    std::vector<std::string> names;
    for (const LumInstance::Tablespace& tablespace : LumInstance::Open(instance.Path())->Tablespaces())
        names.push_back(tablespace.name);
    return names;
}

NavigatorFrame* FrameWithEveryTablespace(WxDesktop& desktop, const BigInstance& instance)
{
    auto* frame = new NavigatorFrame(desktop);
    frame->Show();
    frame->OpenInstance(instance.Path());
    frame->Select(NavigatorFrame::NodeKind::Tablespaces, "");
    wxArrayTreeItemIds selected;
    frame->Tree()->GetSelections(selected);
    frame->Tree()->Expand(selected[0]);
    Settle();
    return frame;
}

// Every tablespace chosen in the tree, one after another as a person's
// shift-click chooses them, until the window has settled (ours); base is
// a plain multiple-choice tree of the same names chosen the same way.
void SelectAll(benchmark::State& state, bool ours)
{
    const BigInstance& instance = Instance(state.range(0));
    WxDesktop desktop;
    ScopedDesktop installed(desktop);
    const std::vector<std::string> names = NamesOf(instance);
    for (auto _ : state) {
        NavigatorFrame* frame = FrameWithEveryTablespace(desktop, instance);
        wxFrame* plain = nullptr;
        std::vector<wxTreeItemId> items;
        wxTreeCtrl* tree = frame->Tree();
        if (!ours) {
            plain = new wxFrame(nullptr, wxID_ANY, "plain");
            tree = new wxTreeCtrl(plain, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                  wxTR_DEFAULT_STYLE | wxTR_MULTIPLE | wxTR_HAS_BUTTONS);
            const wxTreeItemId root = tree->AddRoot("Tablespaces");
            for (const std::string& name : names)
                items.push_back(tree->AppendItem(root, name));
            plain->Show();
            tree->Expand(root);
            Settle();
        }
        const Clock::time_point start = Clock::now();
        if (ours) {
            wxArrayTreeItemIds folder;
            tree->GetSelections(folder);
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(folder[0], cookie); child.IsOk();
                 child = tree->GetNextChild(folder[0], cookie))
                items.push_back(child);
            tree->UnselectAll();
            for (const wxTreeItemId& item : items)
                tree->SelectItem(item);
        } else {
            tree->UnselectAll();
            for (const wxTreeItemId& item : items)
                tree->SelectItem(item);
        }
        Settle();
        state.SetIterationTime(Seconds(start));
        wxArrayTreeItemIds chosen;
        state.counters["chosen"] = static_cast<double>(tree->GetSelections(chosen));
        if (plain)
            plain->Destroy();
        frame->Destroy();
        Settle();
    }
}

// The wizard over every tablespace chosen in the tree: each step (the
// wizard opening, Next to page 2 with its lists of 10,000, Next to pages
// 3 and 4, Back to page 2, Cancel) timed until the event queue is empty.
// The time shown is the slowest step; base is a plain list box filled
// with the same 10,000 names, until it has settled.
void WizardSteps(benchmark::State& state, bool ours)
{
    const BigInstance& instance = Instance(state.range(0));
    WxDesktop desktop;
    ScopedDesktop installed(desktop);
    const std::vector<std::string> names = NamesOf(instance);
    for (auto _ : state) {
        NavigatorFrame* frame = FrameWithEveryTablespace(desktop, instance);
        double slowest = 0;
        if (ours) {
            wxTreeCtrl* tree = frame->Tree();
            wxArrayTreeItemIds folder;
            tree->GetSelections(folder);
            std::vector<wxTreeItemId> items;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId child = tree->GetFirstChild(folder[0], cookie); child.IsOk();
                 child = tree->GetNextChild(folder[0], cookie))
                items.push_back(child);
            tree->UnselectAll();
            for (const wxTreeItemId& item : items)
                tree->SelectItem(item);
            Settle();
            std::map<std::string, double> steps;
            Clock::time_point start = Clock::now();
            auto press = [&](const char* name, CPropertySheet::Button button) {
                wxButton* widget = desktop.FrontSheet()->ButtonOf(button);
                start = Clock::now();
                wxCommandEvent click(wxEVT_BUTTON, widget->GetId());
                click.SetEventObject(widget);
                widget->ProcessWindowEvent(click);
                Settle();
                steps[name] = Seconds(start);
            };
            desktop.SetOwner(frame);
            wxTheApp->CallAfter([&] {
                Settle();
                steps["open"] = Seconds(start);
                press("next to 2", CPropertySheet::Button::Next);
                press("next to 3", CPropertySheet::Button::Next);
                press("next to 4", CPropertySheet::Button::Next);
                press("back to 3", CPropertySheet::Button::Back);
                press("back to 2", CPropertySheet::Button::Back);
                press("cancel", CPropertySheet::Button::Cancel);
            });
            start = Clock::now();
            frame->BackUp();
            for (const auto& [name, seconds] : steps) {
                state.counters[name + " ms"] = seconds * 1000;
                slowest = std::max(slowest, seconds);
            }
        } else {
            auto* plain = new wxFrame(nullptr, wxID_ANY, "plain");
            auto* list = new wxListBox(plain, wxID_ANY);
            plain->Show();
            Settle();
            wxArrayString shown;
            for (const std::string& name : names)
                shown.Add(name);
            const Clock::time_point start = Clock::now();
            list->Set(shown);
            Settle();
            slowest = Seconds(start);
            plain->Destroy();
        }
        state.SetIterationTime(slowest);
        frame->Destroy();
        Settle();
    }
}

void NavigatorSelectAllOurs(benchmark::State& state) { SelectAll(state, true); }
void NavigatorSelectAllBase(benchmark::State& state) { SelectAll(state, false); }
void WizardStepsOurs(benchmark::State& state) { WizardSteps(state, true); }
void WizardStepsBase(benchmark::State& state) { WizardSteps(state, false); }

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
    // Timed by hand to the settled screen; a few runs each, they are long to set up.
    const std::pair<const char*, void (*)(benchmark::State&)> settled[] = {
        {"NavigatorSelectAll/ours", NavigatorSelectAllOurs},
        {"NavigatorSelectAll/base", NavigatorSelectAllBase},
        {"WizardSlowestStep/ours", WizardStepsOurs},
        {"WizardSlowestStep/base", WizardStepsBase},
    };
    for (const auto& [name, body] : settled)
        benchmark::RegisterBenchmark(name, body)
            ->Arg(size)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(size < 10000 ? 1 : 2);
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
