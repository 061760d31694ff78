// The console's play command: a scenario played on a desktop against an
// instance, with its transcript.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <sstream>

#include "console/console.h"
#include "console/scenario/recordingsession.h"
#include "console/scenario/scenariorunner.h"
#include "console/scenario/scratchfolder.h"
#include "toolkit/exceptions.h"
#include "toolkit/failure_text.h"
#include "toolkit/file.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> ReadFile(const std::string& path) { return AfxReadWholeFile(path); }

// Through the toolkit's file, whose descriptor a command the scenario
// starts does not inherit. Empty when written, else why not.
std::string WriteTranscript(const std::string& path, const std::string& text)
{
    CStdioFile out;
    CFileException refused;
    if (!out.Open(path.c_str(), CFile::modeWrite | CFile::modeCreate | CFile::typeBinary, &refused))
        return refused.GetErrorMessage().str();
    try {
        out.Write(text.data(), text.size());
        out.Close();
    } catch (const CFileException& failure) {
        return failure.GetErrorMessage().str();
    }
    return {};
}

} // namespace

int Console::Play(CommandArguments& args)
{
    const std::optional<std::string> file = args.Word();
    const std::string desktopName = args.Value("desktop").value_or("headless");
    // The play's own --instance, or the console's when one was named before the command.
    std::optional<std::string> instanceFolder = args.Value("instance");
    if (!instanceFolder && m_instanceGiven)
        instanceFolder = m_instanceFolder;
    const std::optional<std::string> transcriptFile = args.Value("transcript");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!file)
        return Fail(std::string("Name the scenario file. Usage: ") + m_usage);
    if (desktopName != "headless" && desktopName != "gui")
        return Fail("The desktop " + desktopName + " is not known: give headless or gui.");
    // The play is a boundary: whatever it meets ends it with its message,
    // and the scratch folder goes with the frames.
    try {
        std::unique_ptr<ScenarioDriver> driver = ScenarioDrivers::Make(desktopName);
        if (!driver) {
            // The desktop's loader has said why when it could start nothing (no display, say).
            m_err << "error: The graphical desktop is not at hand: the graphical console is not built beside this "
                     "one, or it could not start. Play the scenario with --desktop headless.\n";
            return 2;
        }
        const std::optional<std::string> text = ReadFile(*file);
        if (!text)
            return Fail("The scenario " + *file + " cannot be read: " + std::strerror(errno) + ".");
        return PlayScenario(*file, *text, *driver, instanceFolder, transcriptFile);
    } catch (...) {
        return Fail(CurrentFailureText());
    }
}

int Console::PlayScenario(const std::string& file, const std::string& text, ScenarioDriver& driver,
                          const std::optional<std::string>& instanceFolder,
                          const std::optional<std::string>& transcriptFile)
{
    ScratchFolder scratch;
    // On a scratch instance the home is the scratch folder's too: the
    // default script, the run logs and the history land there.
    std::optional<TovHomeOverride> scratchHome;
    // What the console remembers (the backup wizard's choices) is the
    // scratch folder's too: a play neither shows the person's nor changes them.
    std::optional<TovStateOverride> scratchState;
    if (!instanceFolder) {
        const std::string home = scratch.Path() + "/home";
        fs::create_directories(home + "/sysman/scripts");
        scratchHome.emplace(home);
    } else {
        scratchState.emplace(scratch.Path() + "/state");
    }
    const std::string writesInside = instanceFolder ? std::string() : scratch.Path();
    const std::string home = TovUtility::GetZunderHome().str();
    const std::string folder = instanceFolder.value_or(scratch.Path() + "/instance");
    const std::map<std::string, std::string> variables = {
        {"SCRATCH", scratch.Path()}, {"HOME", home}, {"INSTANCE", folder}};
    Scenario scenario;
    try {
        scenario = ParseScenario(text, file, variables, writesInside);
    } catch (const ScenarioError& e) {
        m_err << e.what() << '\n';
        return 2;
    }

    std::shared_ptr<LumInstance> instance =
        instanceFolder ? LumInstance::Open(folder) : LumInstance::CreateDemo(folder, "DEMO");
    RecordingSession session(LumRepository::LoadFromHome(), std::move(instance));
    ScenarioRunner::Options options;
    options.variables = {{"SCRATCH", scratch.Path()}, {"HOME", home}, {"INSTANCE", folder}};
    options.writesInside = writesInside;
    options.runCommand = [folder](const std::vector<std::string>& words, std::ostream& out) {
        // A console of its own on the same instance, as a second window of the console would be.
        std::istringstream none;
        Console console(none, out, out, false);
        std::vector<std::string> line = {"--instance", folder};
        line.insert(line.end(), words.begin(), words.end());
        return console.Run(line);
    };
    ScenarioRunner runner(scenario, driver, session, std::move(options));
    // What stopped the run is said after the transcript, where a person reads last.
    std::ostringstream stopped;
    const int status = runner.Run(stopped);
    if (transcriptFile) {
        if (const std::string problem = WriteTranscript(*transcriptFile, runner.Transcript()); !problem.empty())
            return Fail("The transcript cannot be written to " + *transcriptFile + ": " + problem +
                        " Give a file in a folder you can write to.");
        if (status == 0)
            m_out << "The scenario " << file << " passed; its transcript is in " << *transcriptFile << ".\n";
    } else {
        m_out << runner.Transcript() << std::flush;
    }
    m_err << stopped.str();
    return status;
}
