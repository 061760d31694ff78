// The console's commands on the instance itself.

#include <optional>
#include <ostream>

#include "console/console.h"
#include "console/json_writer.h"
#include "console/shown_text.h"
#include "lumsql/datafilecontent.h"
#include "tov/tovutility.h"

namespace {

// Which backup run set a state, when one did.
std::string ByProcess(long long process)
{
    // A process of 0 or less means that no backup is to be named, and the text is empty. 4711
    // gives " (backup by process 4711)", with its leading space, ready to follow a status.
    return process > 0 ? " (backup by process " + std::to_string(process) + ")" : "";
}

// The same rule as ByProcess for the JSON listings: a process of 0 or less becomes no value
// instead of a number.
std::optional<long long> SetBy(long long process) { return process > 0 ? std::optional(process) : std::nullopt; }

void GroupsAsJson(std::ostream& out, LumInstance& instance)
{
    JsonWriter json(out);
    json.BeginObject().Field("instance", instance.Name()).Key("groups").BeginArray();
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        json.BeginObject().Field("number", group.number).Field("size_kb", group.sizeKb).Key("members").BeginArray();
        for (const std::string& member : group.members)
            json.String(member);
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    out << '\n';
}

void TablespacesAsJson(std::ostream& out, LumInstance& instance)
{
    // Read once, so that the state and the process written below belong to the same reading.
    const LumInstance::State state = instance.CurrentState();
    JsonWriter json(out);
    // For an open instance SetBy gets 0, so a process number left in the state is not reported;
    // the text listing likewise names a process only beside CLOSED.
    json.BeginObject()
        .Field("instance", instance.Name())
        .Field("state", state.open ? "OPEN" : "CLOSED")
        .OptionalField("state_process", SetBy(state.open ? 0 : state.process))
        .Key("tablespaces")
        .BeginArray();
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        json.BeginObject()
            .Field("name", tablespace.name)
            .Field("status", tablespace.status)
            .OptionalField("status_process", SetBy(tablespace.statusProcess))
            .Key("datafiles")
            .BeginArray();
        for (const std::string& datafile : tablespace.datafiles)
            json.String(datafile);
        json.EndArray().EndObject();
    }
    json.EndArray().EndObject();
    out << '\n';
}

// The options of init-demo that size a generated instance; one row each.
struct ShapeOption {
    // The option's name without its leading dashes, as args.Value takes it; the error message puts
    // them back.
    const char* name;
    // Points to the member of DemoShape that the option sets, which lets InitDemo read, check and
    // store these counts in one loop.
    long long LumInstance::DemoShape::*field;
};
// A new row is enough for InitDemo to accept a further count, provided the member is a long long.
constexpr ShapeOption kShapeOptions[] = {
    {"tablespaces", &LumInstance::DemoShape::tablespaces},
    {"datafiles-per-tablespace", &LumInstance::DemoShape::datafilesPerTablespace},
    {"groups", &LumInstance::DemoShape::groups},
    {"members-per-group", &LumInstance::DemoShape::membersPerGroup},
};

// A positive decimal count, or nothing.
std::optional<long long> Count(const std::string& text)
{
    // Nine digits stay far inside a long long, so stoll cannot throw for range. "0" passes this
    // test and is refused by the comparison below.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const long long value = std::stoll(text);
    return value > 0 ? std::optional(value) : std::nullopt;
}

} // namespace

std::string Console::DefaultInstanceFolder() const { return TovUtility::GetZunderHome().str() + "/instances/DEMO"; }

// Opens the instance at first use and returns the same one afterwards. told is where the message
// about a new demo goes, m_out when it is null; it has no effect once m_instance is set.
LumInstance& Console::Instance(std::ostream* told)
{
    if (m_instance)
        return *m_instance;
    // A demo is created in the default folder alone. Any other folder without an instance goes to
    // Open, so a mistyped path does not quietly get a demo. The folders are compared as text, so
    // another spelling of the default path counts as another folder.
    if (!LumInstance::Exists(m_instanceFolder) && m_instanceFolder == DefaultInstanceFolder()) {
        m_instance = LumInstance::CreateDemo(m_instanceFolder, "DEMO");
        (told ? *told : m_out) << "Created the demo instance DEMO in " << m_instanceFolder << ".\n";
    } else {
        m_instance = LumInstance::Open(m_instanceFolder);
    }
    return *m_instance;
}

CoMazSes& Console::Session()
{
    if (!m_session) {
        // Called for its effect: it fills m_instance, which the next line passes to the session. A
        // message about a new demo goes to m_out here.
        Instance();
        m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), m_instance);
    }
    return *m_session;
}

int Console::InitDemo(CommandArguments& args)
{
    const bool fresh = args.Flag("fresh");
    const std::string name = args.Value("name").value_or("DEMO");
    LumInstance::DemoShape shape;
    // An option that was not given leaves its count at the default of DemoShape.
    for (const ShapeOption& option : kShapeOptions) {
        const std::optional<std::string> text = args.Value(option.name);
        if (!text)
            continue;
        const std::optional<long long> count = Count(*text);
        if (!count)
            return Fail("--" + std::string(option.name) + " takes a count of 1 or more, not '" + *text + "'.");
        // The dot binds tighter than the pointer-to-member operator, so this sets the member of
        // shape that option.field points to.
        shape.*option.field = *count;
    }
    const std::optional<std::string> sizeText = args.Value("datafile-size");
    // datafileSize is empty both without the option and for a size that cannot be parsed. The test
    // further down needs sizeText as well to tell the two apart.
    const std::optional<std::uint64_t> datafileSize = sizeText ? LumParseDataSize(*sizeText) : std::nullopt;
    if (const int bad = CheckArguments(args))
        return bad;
    // The counts were checked one by one above; this asks about the shape as a whole. It and the
    // tests after it must stay ahead of the replacement, so that a bad option does not cost the
    // old instance.
    if (const std::string problem = shape.Problem(); !problem.empty())
        return Fail(problem);
    if (sizeText && !datafileSize)
        return Fail("--datafile-size takes a size in bytes, or with K, M or G after it (such as 64M), not '" +
                    *sizeText + "'.");
    const bool replacing = LumInstance::Exists(m_instanceFolder);
    // Without --fresh an existing instance is left as it is and the command fails.
    if (replacing && !fresh)
        return Fail("An instance already exists in " + m_instanceFolder +
                    ". Use init-demo --fresh to replace it with a new demo instance.");
    // The session lets go of the old instance, so that its files can be swapped.
    m_session.reset();
    auto instance = replacing ? LumInstance::ReplaceWithDemo(m_instanceFolder, name, shape)
                              : LumInstance::CreateDemo(m_instanceFolder, name, shape);
    // Filled before the new session exists. Without --datafile-size this step is skipped.
    if (datafileSize)
        LumFillDatafiles(*instance, *datafileSize);
    m_out << "Created the demo instance " << instance->Name() << " in " << m_instanceFolder << ".\n";
    // The instance is moved into the session, so the message with its name has to come before this
    // line.
    m_session = std::make_unique<CoMazSes>(LumRepository::LoadFromHome(), std::move(instance));
    return 0;
}

int Console::Groups(CommandArguments& args)
{
    const bool json = args.Flag("json");
    if (const int bad = CheckArguments(args))
        return bad;
    // Standard output holds the document alone.
    LumInstance& instance = Instance(json ? &m_err : nullptr);
    // The same instance feeds both forms; the JSON one returns here, so none of the text below
    // mixes with the document.
    if (json) {
        GroupsAsJson(m_out, instance);
        return 0;
    }
    m_out << "Redo log groups of " << instance.Name() << ":\n";
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        m_out << "  group " << group.number << "  size " << group.sizeKb << "K\n";
        for (const std::string& member : group.members)
            m_out << "    " << OneLine(member) << '\n';
    }
    return 0;
}

int Console::Tablespaces(CommandArguments& args)
{
    const bool json = args.Flag("json");
    if (const int bad = CheckArguments(args))
        return bad;
    // Standard output holds the document alone.
    LumInstance& instance = Instance(json ? &m_err : nullptr);
    if (json) {
        TablespacesAsJson(m_out, instance);
        return 0;
    }
    const LumInstance::State state = instance.CurrentState();
    m_out << "Tablespaces of " << instance.Name() << " (instance "
          << (state.open ? std::string("OPEN") : "CLOSED" + ByProcess(state.process)) << "):\n";
    for (const LumInstance::Tablespace& tablespace : instance.Tablespaces()) {
        m_out << "  " << OneLine(tablespace.name) << "  " << tablespace.status << ByProcess(tablespace.statusProcess)
              << '\n';
        for (const std::string& datafile : tablespace.datafiles)
            m_out << "    " << OneLine(datafile) << '\n';
    }
    return 0;
}

int Console::Journal(CommandArguments& args)
{
    if (const int bad = CheckArguments(args))
        return bad;
    // Looks at m_session directly instead of calling Session(), so that asking for the journal
    // does not open or create an instance. Having no session and having an empty journal give the
    // same answer.
    if (!m_session || m_session->GetJournal().empty()) {
        m_out << "Nothing was sent to the instance yet.\n";
        return 0;
    }
    // The line about dropped actions appears only for a count above 0, ahead of the entries that
    // remain.
    if (const std::size_t forgotten = m_session->GetForgottenCount())
        m_out << "(" << forgotten << " earlier actions are no longer kept.)\n";
    for (const LumJournalEntry& entry : m_session->GetJournal()) {
        const char* kind = entry.kind == LumJournalEntry::Kind::Data   ? "query"
                           : entry.kind == LumJournalEntry::Kind::Void ? "run"
                                                                       : "text";
        m_out << kind << ' ' << entry.key.str() << ": " << entry.text.str();
        // The error goes on the same line as its entry, so the line break is written after this
        // test.
        if (!entry.ok)
            m_out << "  -> failed: " << entry.error.str();
        m_out << '\n';
    }
    return 0;
}
