// The console's commands on the instance itself.

#include <filesystem>
#include <optional>
#include <ostream>

#include "console/console.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// The options of init-demo that size a generated instance; one row each.
struct ShapeOption {
    const char* name;
    long long LumInstance::DemoShape::* field;
};
constexpr ShapeOption kShapeOptions[] = {
    {"tablespaces", &LumInstance::DemoShape::tablespaces},
    {"datafiles-per-tablespace", &LumInstance::DemoShape::datafilesPerTablespace},
    {"groups", &LumInstance::DemoShape::groups},
    {"members-per-group", &LumInstance::DemoShape::membersPerGroup},
};

// A positive decimal count, or nothing.
std::optional<long long> Count(const std::string& text)
{
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long value = std::stoll(text);
    return value > 0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::string Console::DefaultInstanceFolder() const { return TovUtility::GetZunderHome().str() + "/instances/DEMO"; }

CoMazSes& Console::Session()
{
    if (m_session)
        return *m_session;
    std::shared_ptr<LumInstance> instance;
    if (!LumInstance::Exists(m_instanceFolder) && m_instanceFolder == DefaultInstanceFolder()) {
        instance = LumInstance::CreateDemo(m_instanceFolder, "DEMO");
        m_out << "Created the demo instance DEMO in " << m_instanceFolder << ".\n";
    } else {
        instance = LumInstance::Open(m_instanceFolder);
    }
    m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), std::move(instance));
    return *m_session;
}

int Console::InitDemo(CommandArguments& args)
{
    const bool fresh = args.Flag("fresh");
    const std::string name = args.Value("name").value_or("DEMO");
    LumInstance::DemoShape shape;
    for (const ShapeOption& option : kShapeOptions) {
        const std::optional<std::string> text = args.Value(option.name);
        if (!text)
            continue;
        const std::optional<long long> count = Count(*text);
        if (!count)
            return Fail("--" + std::string(option.name) + " takes a count of 1 or more, not '" + *text + "'.");
        shape.*option.field = *count;
    }
    if (const int bad = CheckArguments(args))
        return bad;
    if (const std::string problem = shape.Problem(); !problem.empty())
        return Fail(problem);
    if (LumInstance::Exists(m_instanceFolder)) {
        if (!fresh)
            return Fail("An instance already exists in " + m_instanceFolder +
                        ". Use init-demo --fresh to replace it with a new demo instance.");
        m_session.reset();
        // Only a folder that holds an instance is ever removed.
        fs::remove_all(m_instanceFolder);
    }
    m_session.reset();
    auto instance = LumInstance::CreateDemo(m_instanceFolder, name, shape);
    m_out << "Created the demo instance " << instance->Name() << " in " << m_instanceFolder << ".\n";
    m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), std::move(instance));
    return 0;
}

int Console::Groups(CommandArguments& args)
{
    if (const int bad = CheckArguments(args))
        return bad;
    LumInstance& instance = Session().Instance();
    m_out << "Redo log groups of " << instance.Name() << ":\n";
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        m_out << "  group " << group.number << "  size " << group.sizeKb << "K\n";
        for (const std::string& member : group.members)
            m_out << "    " << member << '\n';
    }
    return 0;
}

int Console::Tablespaces(CommandArguments& args)
{
    if (const int bad = CheckArguments(args))
        return bad;
    LumInstance& instance = Session().Instance();
    m_out << "Tablespaces of " << instance.Name() << ":\n";
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        m_out << "  " << tablespace.name << '\n';
        for (const std::string& datafile : tablespace.datafiles)
            m_out << "    " << datafile << '\n';
    }
    return 0;
}

int Console::Journal(CommandArguments& args)
{
    if (const int bad = CheckArguments(args))
        return bad;
    if (!m_session || m_session->GetJournal().empty()) {
        m_out << "Nothing was sent to the instance yet.\n";
        return 0;
    }
    for (const LumJournalEntry& entry : m_session->GetJournal()) {
        const char* kind = entry.kind == LumJournalEntry::Kind::Data   ? "query"
                           : entry.kind == LumJournalEntry::Kind::Void ? "run"
                                                                       : "text";
        m_out << kind << ' ' << entry.key.str() << ": " << entry.text.str();
        if (!entry.ok)
            m_out << "  -> failed: " << entry.error.str();
        m_out << '\n';
    }
    return 0;
}
