/*
 * Checks the redo log statements against the log_group and log_member tables and then writes the
 * change. ApplyLogStatement makes an editor for one statement, whose Apply picks the method for
 * the verb. That method runs its checks first, and a failed one leaves through Fail before the
 * first write, which is what lets the messages say that nothing was changed. The checks share
 * small lookups such as GroupExists and GroupOfMember, which read the tables through the caller's
 * statement cache. Beginning, committing and rolling back are left to the caller.
 */
#include "lumsql/logrules.h"

#include <optional>
#include <set>
#include <vector>

#include "dru/druname.h"
#include "lumsql/dictionarydb.h"

using lumdb::Fail;
using lumdb::Prepared;

namespace {

// Joins the numbers for a message: 1, 2, 3 gives "1, 2 and 3", and 1, 2 gives "1 and 2". An empty
// list gives "none", so that the sentence around it still reads well.
std::string GroupList(const std::vector<long long>& groups)
{
    std::string list;
    for (size_t i = 0; i < groups.size(); ++i) {
        // The separator goes before a number, so the first gets none; with three groups, i = 1
        // gets the comma and i = 2, where i + 1 is the size, gets the "and".
        if (i > 0)
            list += i + 1 == groups.size() ? " and " : ", ";
        list += std::to_string(groups[i]);
    }
    return list.empty() ? "none" : list;
}

// Applies one statement to the dictionary inside the caller's transaction,
// checking every rule before it writes.
class DictionaryEditor {
public:
    explicit DictionaryEditor(lumdb::StatementCache& statements) : m_statements(statements) {}

    void Apply(const LumStatement& statement)
    {
        switch (statement.verb) {
        case LumStatement::Verb::CreateLogGroup:
            CreateGroup(statement);
            break;
        case LumStatement::Verb::AddLogMembers:
            AddMembers(statement);
            break;
        case LumStatement::Verb::DropLogGroup:
            DropGroup(statement.group);
            break;
        case LumStatement::Verb::RenameLogMember:
            RenameMember(statement.file, statement.newFile);
            break;
        case LumStatement::Verb::DropLogMember:
            DropMember(statement.file);
            break;
        default: // COMMIT, and the state statements have their own rules
            break;
        }
    }

private:
    // The checks run from the number to the members to the size, and the first one broken is the
    // one reported. Both rows of checks and writes see one state, because the caller's transaction
    // is already open.
    void CreateGroup(const LumStatement& statement)
    {
        const long long group = statement.group;
        if (group <= 0)
            Fail("Redo log group numbers are 1 or more, but the statement names group " + std::to_string(group) +
                 ". Choose a positive group number. Nothing was changed.");
        if (group > kHighestGroupNumber)
            Fail("Redo log group numbers go up to " + std::to_string(kHighestGroupNumber) +
                 ", but the statement names group " + std::to_string(group) +
                 ". Choose a smaller group number. Nothing was changed.");
        if (GroupExists(group))
            Fail("The redo log group " + std::to_string(group) +
                 " exists already. Choose a number no group has, such as " + std::to_string(NextGroupNumber()) +
                 ". Nothing was changed.");
        if (statement.members.empty())
            Fail("A redo log group needs at least one member, but the statement names no file for group " +
                 std::to_string(group) + ". Name one or more member files. Nothing was changed.");
        CheckNewMembers(statement.members);
        // Either SIZE or REUSE is enough here. A size given together with REUSE must still be
        // positive to pass the next check, although it is not stored.
        if (!statement.reuse && !statement.hasSize)
            Fail("The new redo log group " + std::to_string(group) +
                 " needs the size of its files: give a size such as SIZE 1024K, or REUSE to take files that exist "
                 "already. Nothing was changed.");
        if (statement.hasSize && statement.sizeKb <= 0)
            Fail("The size of a new redo log group must be positive, but it is " + std::to_string(statement.sizeKb) +
                 "K. Give a size such as SIZE 1024K. Nothing was changed.");
        // Reused files keep whatever they hold; the dictionary records no size for them.
        Prepared insert(m_statements, "INSERT INTO log_group (group_no, size_kb) VALUES (?1, ?2)");
        insert.Bind(1, group).Bind(2, statement.reuse ? 0LL : statement.sizeKb).Run();
        // The group row is in place before the member rows that carry its number.
        InsertMembers(group, statement.members);
    }

    void AddMembers(const LumStatement& statement)
    {
        RequireGroup(statement.group);
        if (statement.members.empty())
            Fail("ADD LOG MEMBERS names no file for redo log group " + std::to_string(statement.group) +
                 ". Name one or more files to add. Nothing was changed.");
        CheckNewMembers(statement.members);
        InsertMembers(statement.group, statement.members);
    }

    // An unknown group is refused before the groups are counted, so its message is about the
    // number and not about the minimum of two.
    void DropGroup(long long group)
    {
        RequireGroup(group);
        const std::vector<long long> groups = Groups();
        // The count includes the group to be dropped: with three groups one may go and two stay,
        // with two the drop is refused.
        if (groups.size() <= 2)
            Fail("The instance keeps at least two redo log groups and has only " + std::to_string(groups.size()) +
                 " (" + GroupList(groups) + "), so group " + std::to_string(group) +
                 " cannot be dropped. Add another group first. Nothing was changed.");
        // Members go first, so that no member row is left naming a group that is gone.
        Prepared(m_statements, "DELETE FROM log_member WHERE group_no = ?1").Bind(1, group).Run();
        Prepared(m_statements, "DELETE FROM log_group WHERE group_no = ?1").Bind(1, group).Run();
    }

    void RenameMember(const std::string& from, const std::string& to)
    {
        RequireMember(from);
        if (to.empty())
            Fail("The new name for the member file '" + from +
                 "' is empty. Give the file a name. Nothing was changed.");
        RequireOneLineName(to);
        // This also refuses a rename to the same name, because the file then finds itself as the
        // member that has it.
        if (const auto group = GroupOfMember(to))
            Fail("The file '" + to + "' is already a member of redo log group " + std::to_string(*group) +
                 ". Choose a name that no member has. Nothing was changed.");
        // Only file_name changes; group_no and seq stay, so the member keeps its group and its
        // place in the order.
        Prepared(m_statements, "UPDATE log_member SET file_name = ?2 WHERE file_name = ?1").Bind(1, from).Bind(2, to).Run();
    }

    void DropMember(const std::string& file)
    {
        const long long group = RequireMember(file);
        // COUNT gives one row even when nothing matches, so the result of Step needs no test.
        Prepared count(m_statements, "SELECT COUNT(*) FROM log_member WHERE group_no = ?1");
        count.Bind(1, group).Step();
        // The count still includes this file: 2 allows the drop and leaves one member, 1 refuses
        // it.
        if (count.Number(0) <= 1)
            Fail("The file '" + file + "' is the only member of redo log group " + std::to_string(group) +
                 ", and a group keeps at least one member. Add another member to the group first, or drop the whole "
                 "group. Nothing was changed.");
        Prepared(m_statements, "DELETE FROM log_member WHERE file_name = ?1").Bind(1, file).Run();
    }

    void CheckNewMembers(const std::vector<std::string>& members)
    {
        // The names seen so far in this statement. The dictionary cannot show a repeat such as
        // 'a', 'a', because no member of the statement has been inserted while the checks run.
        std::set<std::string> named;
        for (const std::string& file : members) {
            if (file.empty())
                Fail("A member file name cannot be empty. Name every member file. Nothing was changed.");
            RequireOneLineName(file);
            if (!named.insert(file).second)
                Fail("The file '" + file +
                     "' is named twice in the statement. Name each member file once. Nothing was changed.");
            // Looks through the members of all groups, not just the one being created or extended.
            if (const auto group = GroupOfMember(file))
                Fail("The file '" + file + "' is already a member of redo log group " + std::to_string(*group) +
                     ". A file belongs to one group only; choose another file name. Nothing was changed.");
        }
    }

    // A name the console's objects would refuse never reaches the dictionary,
    // whoever sends it.
    static void RequireOneLineName(const std::string& file)
    {
        if (!DruIsUsableName(file))
            Fail("A member file name holds a control character, such as a line break or a tab. A name is one line "
                 "of text; give it without that character. Nothing was changed.");
    }

    void InsertMembers(long long group, const std::vector<std::string>& members)
    {
        for (const std::string& file : members) {
            // The next seq is taken over the whole table, not per group, and starts at 1 when the
            // table is empty. With 6 as the highest, two new files get 7 and 8, so sorting by seq
            // keeps the order in which the statement named them. The aggregate gives exactly one
            // row, so each run inserts one member.
            Prepared insert(m_statements, "INSERT INTO log_member (file_name, group_no, seq) "
                                  "SELECT ?1, ?2, COALESCE(MAX(seq), 0) + 1 FROM log_member");
            insert.Bind(1, file).Bind(2, group).Run();
        }
    }

    bool GroupExists(long long group)
    {
        Prepared query(m_statements, "SELECT 1 FROM log_group WHERE group_no = ?1");
        return query.Bind(1, group).Step();
    }

    void RequireGroup(long long group)
    {
        // The list of existing groups is read only for the message, when the check has failed.
        if (!GroupExists(group))
            Fail("The redo log group " + std::to_string(group) +
                 " does not exist. Choose a group that the instance has (" + GroupList(Groups()) +
                 "). Nothing was changed.");
    }

    // Returns the group of the file, so that a caller such as DropMember needs no second lookup; a
    // file that is no member does not return.
    long long RequireMember(const std::string& file)
    {
        const auto group = GroupOfMember(file);
        if (!group)
            Fail("The file '" + file +
                 "' is not a member of any redo log group. Choose one of the member files the instance has. Nothing "
                 "was changed.");
        return *group;
    }

    // An empty result means that no group has the file. CheckNewMembers and RenameMember want that
    // outcome, while RequireMember refuses it.
    std::optional<long long> GroupOfMember(const std::string& file)
    {
        Prepared query(m_statements, "SELECT group_no FROM log_member WHERE file_name = ?1");
        if (!query.Bind(1, file).Step())
            return std::nullopt;
        return query.Number(0);
    }

    std::vector<long long> Groups()
    {
        std::vector<long long> groups;
        Prepared query(m_statements, "SELECT group_no FROM log_group ORDER BY group_no");
        while (query.Step())
            groups.push_back(query.Number(0));
        return groups;
    }

    // Gives a number to suggest in a message. Groups 1, 2 and 3 give 4, and no groups give 1. A
    // group at the highest number is left out of the maximum: 1, 2 and 2147483647 give 3, where
    // counting it would give a number that CreateGroup refuses.
    long long NextGroupNumber()
    {
        // The same query as the repository's NextLogGroupNumber: it never goes past the highest number.
        Prepared query(m_statements, "SELECT COALESCE(MAX(group_no), 0) + 1 FROM log_group WHERE group_no < " +
                                         std::to_string(kHighestGroupNumber));
        query.Step();
        return query.Number(0);
    }

    // Borrowed from the caller, so it must outlive the editor.
    lumdb::StatementCache& m_statements;
};

} // namespace

void ApplyLogStatement(lumdb::StatementCache& statements, const LumStatement& statement)
{
    // The editor lives for this one call and keeps nothing between statements. An exception passes
    // through to the caller, who has to roll back.
    DictionaryEditor(statements).Apply(statement);
}
