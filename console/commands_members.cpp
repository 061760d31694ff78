// The console's commands on redo log members, run through the module's
// member object exactly as the member's page drives it.

#include <algorithm>
#include <cctype>
#include <ostream>

#include "console/console.h"
#include "redolog/sorvrm.h"

namespace {

// Nine digits at most keeps the value within a 32-bit unsigned, so std::stoul in AddMember cannot
// throw: 999999999 passes, 4294967296 has ten digits and is refused. The cast to unsigned char is
// needed because std::isdigit is undefined for negative char values.
bool IsGroupNumber(const std::string& text)
{
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); });
}

} // namespace

int Console::AddMember(CommandArguments& args)
{
    const std::optional<std::string> group = args.Value("group");
    const std::optional<std::string> file = args.Value("file");
    const bool reuse = args.Flag("reuse");
    const bool dryRun = args.Flag("dry-run");
    // CheckArguments refuses words that nothing has asked for, so each option must be read above
    // this line, even one that is used much later.
    if (const int bad = CheckArguments(args))
        return bad;
    if (!group || !IsGroupNumber(*group))
        return Fail("Say which group gets the file with --group N (a group number).");
    if (!file)
        return Fail("Name the file with --file FILE.");

    SorvRedoLogMember member;
    const KelResult result = member.Init(DruString(*file), &Session(), KelObject::kelInitCreate);
    if (result.Failed())
        return Report(result);
    // The console chose the group, as a host does when the member is made from a group.
    member.SetGroup(static_cast<unsigned>(std::stoul(*group)));
    // These setters only fill in the object. The commit happens in ShowAndCommit, which a dry run
    // leaves before anything is sent.
    member.SetLogGroupSelected(1);
    member.SetReuse(reuse ? 1 : 0);
    return ShowAndCommit(member, dryRun);
}

int Console::RenameMember(CommandArguments& args)
{
    const std::optional<std::string> file = args.Value("file");
    const std::optional<std::string> to = args.Value("to");
    const bool dryRun = args.Flag("dry-run");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!file || !to)
        return Fail("Name the member with --file FILE and its new name with --to NEW.");

    SorvRedoLogMember member;
    // The member is initialised under its present file name, with 0 where AddMember passes
    // kelInitCreate, and only then given the new one. In the other order there would be nothing
    // loaded to rename.
    KelResult result = member.Init(DruString(*file), &Session(), 0);
    if (result.Failed())
        return Report(result);
    if ((result = member.SetName(DruString(*to))).Failed())
        return Report(result);
    return ShowAndCommit(member, dryRun);
}

int Console::DropMember(CommandArguments& args)
{
    const std::optional<std::string> file = args.Value("file");
    const bool yes = args.Flag("yes");
    const bool no = args.Flag("no");
    if (const int bad = CheckArguments(args))
        return bad;
    if (!file)
        return Fail("Name the member to drop with --file FILE.");

    SorvRedoLogMember member;
    const KelResult result = member.Init(DruString(*file), &Session(), 0);
    if (result.Failed())
        return Report(result);
    // AnswerAndDrop is what refuses --yes together with --no, so a member that fails to initialise
    // is reported before that conflict is.
    return AnswerAndDrop(member, yes, no);
}
