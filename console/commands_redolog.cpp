// The console's commands on redo log groups, run through the module's
// group object exactly as the console's property sheet drives it.

#include <cctype>
#include <optional>
#include <ostream>
#include <string>

#include "console/console.h"
#include "lumsql/luminstance.h"
#include "redolog/sorvrg.h"
#include "tov/tovutility.h"

namespace {

// The group object reads its definition by number, and for a group the
// instance lacks it finds no row: say so in the person's words before that.
std::string NoSuchGroup(LumInstance& instance, const std::string& number)
{
    // An empty return means the group exists; callers test for a non-empty text and pass it to
    // Fail.
    const long long wanted = TovUtility::TStrToInt(number.c_str());
    std::string numbers;
    for (const LumInstance::LogGroup& group : instance.LogGroups()) {
        if (group.number == wanted)
            return {};
        // The list is gathered during the search and used only when nothing matches. With groups
        // 1, 2 and 3 and a wanted 7, the message names "1, 2, 3".
        numbers += (numbers.empty() ? "" : ", ") + std::to_string(group.number);
    }
    return "The instance has no redo log group " + number + ". Its groups are " +
           (numbers.empty() ? std::string("none") : numbers) + "; 'groups' lists them.";
}

// The number and unit stay as typed: 10M is kept as 10 with SorvUnitM, not converted to 10240
// kilobytes.
struct Size {
    unsigned number;
    SorvUnit units;
};

// "500", "500K" or "10M"; anything else gives nothing.
std::optional<Size> ParseSize(const std::string& text)
{
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
        ++digits;
    // No leading digit, as in "M" or "-5K", gives nothing. The limit of nine digits keeps the
    // number within a 32-bit unsigned. Zero is not refused here.
    if (digits == 0 || digits > 9)
        return std::nullopt;
    const std::string suffix = text.substr(digits);
    const unsigned number = static_cast<unsigned>(TovUtility::TStrToInt(text.c_str()));
    // A bare number counts as kilobytes, so 500 and 500K give the same Size.
    if (suffix.empty() || suffix == "K" || suffix == "k")
        return Size{number, SorvUnitK};
    if (suffix == "M" || suffix == "m")
        return Size{number, SorvUnitM};
    // The suffix must match in full, so "10MB" and "10 M" both end here.
    return std::nullopt;
}

} // namespace

// The shared last step of the commands that add or rename. It takes an object already filled in by
// its setters, prints the statement, and then either stops for a dry run or commits and lists the
// groups. The statement is printed before the commit, so it stays on screen when the commit is
// refused.
int Console::ShowAndCommit(KelSessObject& object, bool dryRun)
{
    // An unchanged object counts as success with status 0, whether or not this is a dry run.
    if (!object.IsModified()) {
        m_out << "Nothing to change; nothing was sent.\n";
        return 0;
    }
    m_out << "statement: " << object.GetSQLText().str() << '\n';
    if (dryRun) {
        // A statement the session could not produce would be refused: say why.
        if (const LumJournalEntry* preview = Session().GetLastPreview(); preview && !preview->ok)
            return Fail(preview->error.str());
        m_out << "Dry run: nothing was sent.\n";
        return 0;
    }
    const KelResult result = object.Commit();
    if (result.Failed())
        return Report(result);
    m_out << "Committed.\n";
    // Groups is a command handler and expects arguments; the empty list stands for "groups" typed
    // alone. Its status becomes the status of the whole command.
    CommandArguments none({});
    return Groups(none);
}

// The shared last step of drop-member and drop-group. Drop asks its question through the desktop,
// so the answer from the command line is placed there beforehand instead of being passed to Drop.
int Console::AnswerAndDrop(KelSessObject& object, bool yes, bool no)
{
    if (yes && no)
        return Fail("Give either --yes or --no, not both.");
    // Three cases: --yes presets IDYES, --no presets IDNO, and neither leaves no preset, so the
    // desktop has to get an answer itself.
    m_desktop.SetPresetAnswer(yes ? std::optional<int>(IDYES) : no ? std::optional<int>(IDNO) : std::nullopt);
    const KelResult result = object.Drop();
    // The preset is taken back before the result is looked at, so that this answer cannot also
    // settle a later question in the same console.
    m_desktop.SetPresetAnswer(std::nullopt);
    if (result.Failed()) {
        // A declined question is an outcome the person chose, so it goes to the normal output
        // without a cause. The status is still 1, which lets a script tell that nothing was
        // dropped.
        if (result.GetCause() == KelResult::kelCauseNotConfirmed) {
            m_out << "Nothing was dropped.\n";
            return 1;
        }
        return Report(result);
    }
    m_out << "Dropped.\n";
    CommandArguments none({});
    return Groups(none);
}

// Stops at the first file the group refuses. Files added before it remain in the object, but both
// callers return without committing, so a partial list is not sent.
int Console::AddMembersTo(SorvRedoLogGroup& group, const std::vector<std::string>& members)
{
    for (const std::string& member : members) {
        const KelResult added = group.AddMember(DruString(member));
        if (added.Failed())
            return Report(added);
    }
    return 0;
}

int Console::AddGroup(CommandArguments& args)
{
    const std::optional<std::string> number = args.Value("number");
    const std::optional<std::string> sizeText = args.Value("size");
    const bool reuse = args.Flag("reuse");
    const std::vector<std::string> members = args.Values("member");
    const bool dryRun = args.Flag("dry-run");
    if (const int bad = CheckArguments(args))
        return bad;
    std::optional<Size> size;
    // A missing --size is no error here and leaves size empty; only a text that ParseSize cannot
    // read is refused.
    if (sizeText && !(size = ParseSize(*sizeText)))
        return Fail("The size " + *sizeText +
                    " is not a size: give a number of kilobytes like 512K, or megabytes like 10M.");

    SorvRedoLogGroup group;
    KelResult result = group.Init(DruString(), &Session(), KelObject::kelInitCreate);
    if (result.Failed())
        return Report(result);
    // Init gets an empty name, and the number is set afterwards only if one was given. Likewise
    // reuse and size below are set only when asked for, so an option left out keeps what Init put
    // there.
    if (number && (result = group.SetName(DruString(*number))).Failed())
        return Report(result);
    if (reuse)
        group.SetReuse(1);
    if (size)
        group.SetSize(size->number, size->units);
    if (const int refused = AddMembersTo(group, members))
        return refused;
    return ShowAndCommit(group, dryRun);
}

int Console::AddMembers(CommandArguments& args)
{
    const std::optional<std::string> number = args.Value("group");
    const std::vector<std::string> members = args.Values("member");
    const bool reuse = args.Flag("reuse");
    const bool dryRun = args.Flag("dry-run");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!number)
        return Fail("Say which group gets the files with --group N.");
    if (members.empty())
        return Fail("Name at least one file with --member FILE.");

    if (const std::string missing = NoSuchGroup(Session().Instance(), *number); !missing.empty())
        return Fail(missing);
    SorvRedoLogGroup group;
    KelResult result = group.Init(DruString(*number), &Session(), 0);
    if (result.Failed())
        return Report(result);
    group.SetReuse(reuse ? 1 : 0);
    if (const int refused = AddMembersTo(group, members))
        return refused;
    return ShowAndCommit(group, dryRun);
}

int Console::DropGroup(CommandArguments& args)
{
    const std::optional<std::string> number = args.Value("group");
    const bool yes = args.Flag("yes");
    const bool no = args.Flag("no");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!number)
        return Fail("Say which group to drop with --group N.");
    // Checked before the object is made, so that nobody is asked to confirm dropping a group that
    // does not exist.
    if (const std::string missing = NoSuchGroup(Session().Instance(), *number); !missing.empty())
        return Fail(missing);

    SorvRedoLogGroup group;
    const KelResult result = group.Init(DruString(*number), &Session(), 0);
    if (result.Failed())
        return Report(result);
    return AnswerAndDrop(group, yes, no);
}
