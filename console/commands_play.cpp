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
#include "toolkit/file.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// A folder of the run's own, removed with everything in it when the run ends.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code error;
        const fs::path temporary = fs::temp_directory_path(error);
        if (error)
            throw std::runtime_error("No scratch folder can be made: the temporary folder cannot be used (" +
                                     error.message() + "). Set TMPDIR to a writable folder.");
        std::string pattern = (temporary / "sorv-play-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("No scratch folder can be made in " + temporary.string() + ": " +
                                     std::strerror(errno) + ". Set TMPDIR to a writable folder.");
        m_path = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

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

    ScratchFolder scratch;
    const std::string home = TovUtility::GetZunderHome().str();
    const std::string folder = instanceFolder.value_or(scratch.Path() + "/instance");
    const std::map<std::string, std::string> variables = {
        {"SCRATCH", scratch.Path()}, {"HOME", home}, {"INSTANCE", folder}};
    Scenario scenario;
    try {
        scenario = ParseScenario(*text, *file, variables);
    } catch (const ScenarioError& e) {
        m_err << e.what() << '\n';
        return 2;
    }

    std::shared_ptr<LumInstance> instance =
        instanceFolder ? LumInstance::Open(folder) : LumInstance::CreateDemo(folder, "DEMO");
    RecordingSession session(LumRepository::LoadFromHome(), std::move(instance));
    ScenarioRunner::Options options;
    options.variables = {{"SCRATCH", scratch.Path()}, {"HOME", home}, {"INSTANCE", folder}};
    options.runCommand = [folder](const std::vector<std::string>& words, std::ostream& out) {
        // A console of its own on the same instance, as a second window of the console would be.
        std::istringstream none;
        Console console(none, out, out, false);
        std::vector<std::string> line = {"--instance", folder};
        line.insert(line.end(), words.begin(), words.end());
        return console.Run(line);
    };
    ScenarioRunner runner(scenario, *driver, session, std::move(options));
    // What stopped the run is said after the transcript, where a person reads last.
    std::ostringstream stopped;
    const int status = runner.Run(stopped);
    if (transcriptFile) {
        if (const std::string problem = WriteTranscript(*transcriptFile, runner.Transcript()); !problem.empty())
            return Fail("The transcript cannot be written to " + *transcriptFile + ": " + problem +
                        " Give a file in a folder you can write to.");
        if (status == 0)
            m_out << "The scenario " << *file << " passed; its transcript is in " << *transcriptFile << ".\n";
    } else {
        m_out << runner.Transcript() << std::flush;
    }
    m_err << stopped.str();
    return status;
}
