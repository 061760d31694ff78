// sorvgui's body: the wx application, loaded by the launcher once the
// trace is set up, as the command-line console's body is.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/config.h>
#include <wx/evtloop.h>
#include <wx/log.h>

#include "console/console.h"
#include "console/gui/navigator.h"
#include "console/gui/wx_scenario_driver.h"
#include "console/version.h"
#include "toolkit/failure_text.h"
#include "toolkit/file.h"
#include "wxdesk/wx_desktop.h"

namespace {

// Set once wx has started and handed the program its first event: a run
// that ends before that could not open its display.
bool g_started = false;

struct GuiOptions {
    std::string instance;
    std::string record;
    std::string scenario;
    std::string transcript;
    std::vector<std::string> play; // the console's play command, on this desktop
    bool version = false;
    std::string problem;
};

GuiOptions ParseOptions(const std::vector<std::string>& args)
{
    GuiOptions options;
    // "sorvgui play FILE ..." is the console's play command on the graphical desktop.
    if (!args.empty() && args.front() == "play") {
        options.play = args;
        options.play.insert(options.play.end(), {"--desktop", "gui"});
        return options;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0)
                options.problem = "The option " + arg + " needs a value.";
            else
                into = args[++i];
        };
        if (arg == "--instance")
            value(options.instance);
        else if (arg.rfind("--instance=", 0) == 0)
            options.instance = arg.substr(11);
        else if (arg == "--record")
            value(options.record);
        else if (arg == "--scenario")
            value(options.scenario);
        else if (arg == "--transcript")
            value(options.transcript);
        else if (arg == "--version")
            options.version = true;
        else if (arg == "--trace")
            continue; // the launcher has already sent the trace to standard error
        else
            options.problem = "The word " + arg + " was not understood.";
        if (!options.problem.empty())
            break;
    }
    return options;
}

constexpr std::size_t kInteractiveTranscriptEntries = 10000;

// The --record file: opened through the toolkit's file, closed on exec, so
// that copy commands started from this session do not inherit it; each line
// handed to the system at once, so that a session that ends abruptly keeps
// what it did. A write that fails is told once, and recording stops.
class RecordFile {
public:
    // Empty when open, else why not.
    std::string Open(const std::string& path)
    {
        CFileException refused;
        if (!m_file.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::typeBinary, &refused))
            return refused.GetErrorMessage().str();
        return {};
    }
    bool IsOpen() const { return m_file.IsOpen(); }
    void Line(const std::string& line)
    {
        if (!m_file.IsOpen())
            return;
        try {
            m_file.WriteString((line + "\n").c_str());
            m_file.StartWriteBack();
        } catch (...) {
            Stop();
        }
    }
    void Close()
    {
        try {
            m_file.Close();
        } catch (...) {
            Stop();
        }
    }

private:
    void Stop()
    {
        std::cerr << "sorvgui: the record stops: " << CurrentFailureText() << '\n';
        m_file.Abort();
    }

    CStdioFile m_file;
};

class GuiApp : public wxApp {
public:
    GuiApp(GuiOptions options) : m_options(std::move(options)) {}

    bool OnInit() override
    {
        g_started = true;
        SetAppName("sorvgui");
        SetAppDisplayName("SORV console");
        // Errors and failed checks of the toolkit reach standard error, never
        // a dialog nobody asked for (a scenario run has nobody to answer it).
        delete wxLog::SetActiveTarget(new wxLogStderr);
        wxSetAssertHandler(
            [](const wxString& file, int line, const wxString& func, const wxString& cond, const wxString& msg) {
                std::cerr << "sorvgui: wx check failed at " << file.utf8_str() << ":" << line << " in "
                          << func.utf8_str() << ": " << cond.utf8_str() << " " << msg.utf8_str() << '\n';
            });
        m_installed = ToolkitDesktop::Install(&m_desktop);
        if (!m_options.record.empty()) {
            if (const std::string problem = m_record.Open(m_options.record); !problem.empty()) {
                std::cerr << "error: sorvgui cannot write " << m_options.record << ": " << problem
                          << " Check that its folder exists and is writable.\n";
                return false;
            }
            m_record.Line("# recorded by sorvgui");
            m_desktop.SetRecordHook([this](const UserAction& action) { m_record.Line(action.Describe()); });
        }
        if (!m_options.play.empty())
            return true; // played in OnRun, where the event loop runs
        // A person's session may last all day: the transcript (which a
        // scenario run reads whole) keeps only its latest entries here.
        m_desktop.Recorder().KeepAtMost(kInteractiveTranscriptEntries);
        auto* frame = new NavigatorFrame(m_desktop);
        if (m_record.IsOpen())
            frame->SetRecording([this](const std::string& line) { m_record.Line(line); });
        frame->Show();
        const std::string folder =
            m_options.instance.empty() ? NavigatorFrame::DefaultInstanceFolder() : m_options.instance;
        frame->OpenInstance(folder);
        return true;
    }

    // Nothing thrown may end the program from an event handler: it is told.
    bool OnExceptionInMainLoop() override
    {
        std::cerr << "sorvgui: " << CurrentFailureText() << '\n';
        return true;
    }

    // What escaped outside the main loop (OnInit, an idle handler): told in
    // words before wx ends the program, rather than as a type name.
    void OnUnhandledException() override { std::cerr << "error: sorvgui stops: " << CurrentFailureText() << '\n'; }

    int OnRun() override
    {
        if (m_options.play.empty())
            return wxApp::OnRun();
        // The scenario's windows run their own modal loops; this one lets
        // the driver's ticks and yields run between them.
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        Console console(std::cin, std::cout, std::cerr, false);
        m_status = console.Run(m_options.play);
        return m_status;
    }

    int OnExit() override
    {
        m_record.Close();
        ToolkitDesktop::Install(m_installed);
        return wxApp::OnExit();
    }

private:
    GuiOptions m_options;
    WxDesktop m_desktop;
    ToolkitDesktop* m_installed = nullptr;
    RecordFile m_record;
    int m_status = 0;
};

} // namespace

extern "C" __attribute__((visibility("default"))) int SorvGuiMain(int argc, char** argv)
{
    const GuiOptions parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.problem.empty()) {
        std::cerr
            << "error: " << parsed.problem
            << "\nUsage: sorvgui [--instance FOLDER] [--record FILE] [--scenario FILE [--transcript FILE]] [--version] "
               "[--trace]\n       sorvgui play FILE [play options]\n";
        return 2;
    }
    GuiOptions options = parsed;
    if (!options.scenario.empty()) {
        options.play = {"play", options.scenario, "--desktop", "gui"};
        if (!options.instance.empty())
            options.play.insert(options.play.end(), {"--instance", options.instance});
        if (!options.transcript.empty())
            options.play.insert(options.play.end(), {"--transcript", options.transcript});
    }
    if (options.version) {
        std::cout << "sorvgui " << kSorvVersion << '\n';
        return 0;
    }
    WxScenarioDriver::Register();
    wxApp::SetInstance(new GuiApp(options));
    // wx reports a failed start through its log, which by default is a
    // dialog on the very display that could not be opened.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // wx reads its own options from the command line: it gets the program's name only.
    int wxArgc = 1;
    const int status = wxEntry(wxArgc, argv);
    if (!g_started) {
        std::cerr << "error: " << WxCannotStartText() << '\n';
        return 1;
    }
    return status;
}
