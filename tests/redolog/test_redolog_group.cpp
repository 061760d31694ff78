// The redo log group on a real demo instance (groups 1 to 3, two members each).

#include <memory>

#include "kel/kelpropertypage.h"
#include "redolog/redolog_fixture.h"
#include "redolog/sorvrg.h"

namespace {

using Kind = LumJournalEntry::Kind;

// GetNextMember moves the position on as it returns a name, and a null position ends the loop. An
// empty list gives an empty vector.
std::vector<std::string> MembersOf(SorvRedoLogGroup& group)
{
    std::vector<std::string> names;
    for (POSITION pos = group.GetFirstMemberPos(); pos;)
        names.push_back(group.GetNextMember(pos).str());
    return names;
}

class GroupTest : public RedoLogTest {
protected:
    // A new group is initialised with an empty name and the create flag; Init then chooses the
    // number itself.
    KelResult InitNew(SorvRedoLogGroup& group) { return group.Init(DruString(), &session, KelObject::kelInitCreate); }
};

// The instance has groups 1 to 3, so the next number is 4. A new group counts as modified before
// any edit, unlike a loaded one.
TEST_F(GroupTest, NewGroupTakesTheNextNumberAndStartsModified)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(InitNew(group).Succeeded());
    EXPECT_EQ(group.GetName(), "4");
    EXPECT_TRUE(group.IsCreating());
    EXPECT_TRUE(group.IsModified());
    EXPECT_EQ(group.IsMemberListEmpty(), 1);
    EXPECT_EQ(group.GetSizeNumber(), 0u);
    EXPECT_EQ(group.GetSizeUnits(), SorvUnitK);
    EXPECT_EQ(group.GetReuse(), 0);
}

// Each case fails the check it names and also those after it, so the message number shows which
// check ran first. With no name, no size and no member the answer is 1001; with a name it is 1002;
// with a size of 100 as well it is 1003.
TEST_F(GroupTest, NewGroupChecksRunInOrderAndSendNothing)
{
    struct Case {
        const char* what;
        bool emptyName;
        unsigned size;
        bool addMember;
        unsigned message;
        KelResult::KelErrorCause cause;
    };
    const Case cases[] = {
        {"empty name comes first", true, 0, false, 1001, KelResult::kelCauseInvalidName},
        {"no size before no members", false, 0, false, 1002, KelResult::kelCauseGeneral},
        {"no member ever added", false, 100, false, 1003, KelResult::kelCauseGeneral},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SorvRedoLogGroup group;
        ASSERT_TRUE(InitNew(group).Succeeded());
        // Init has already given the group a number, so an empty name has to be set afterwards.
        if (c.emptyName)
            group.SetName(DruString());
        if (c.size)
            group.SetSize(c.size, SorvUnitK);
        if (c.addMember)
            group.AddMember("a.log");
        // The journal is emptied after the setup, so whatever it holds later was sent by Commit.
        session.ClearJournal();
        const KelResult result = group.Commit();
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.GetFacility(), "QRB");
        EXPECT_EQ(result.GetMessageNumber(), c.message);
        EXPECT_EQ(result.GetCause(), c.cause);
        EXPECT_EQ(result.GetText().str(), Message(c.message, "QRB"));
        EXPECT_TRUE(session.GetJournal().empty()) << "a refused group must send nothing";
        EXPECT_TRUE(group.IsModified());
    }
}

TEST_F(GroupTest, CommitSendsThePreviewedStatementAndCreatesTheGroup)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(InitNew(group).Succeeded());
    group.AddMember("a.log");
    group.AddMember("b.log");
    group.SetSize(500, SorvUnitK);

    // The parameters are the group number, the bracketed list of quoted file names and the size
    // clause, in that order.
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Text),
              (std::vector<std::string>{"4", "('a.log', 'b.log')", "SIZE 500K"}));
    // The preview is taken before the commit, because the group has no statement left afterwards.
    const DruString preview = group.GetSQLText();
    EXPECT_FALSE(preview.IsEmpty());

    ASSERT_TRUE(group.Commit().Succeeded());
    const LumJournalEntry* sent = LastOf("AddRedoLogGroup", Kind::Void);
    ASSERT_NE(sent, nullptr);
    EXPECT_TRUE(sent->ok);
    // The statement sent has to be the one the user was shown, character for character.
    EXPECT_EQ(sent->text, preview);
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Void),
              (std::vector<std::string>{"4", "('a.log', 'b.log')", "SIZE 500K"}));

    // FindGroup reads the groups again into a vector of the fixture and returns a pointer into it,
    // so the pointer is good until the next call.
    const LumInstance::LogGroup* created = FindGroup(4);
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->members, (std::vector<std::string>{"a.log", "b.log"}));
    EXPECT_EQ(created->sizeKb, 500);
    // Nothing is pending once the commit has run.
    EXPECT_FALSE(group.IsCreating());
    EXPECT_FALSE(group.IsModified());
    EXPECT_TRUE(group.GetSQLText().IsEmpty());
}

TEST_F(GroupTest, SizeClauseFollowsReuseAndUnits)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(InitNew(group).Succeeded());
    group.AddMember("a.log");
    group.SetSize(10, SorvUnitM);
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Text)[2], "SIZE 10M");
    // REUSE takes the place of the size clause instead of joining it. The size itself is kept, so
    // clearing the flag brings the clause back.
    group.SetReuse(1);
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Text)[2], "REUSE");
    EXPECT_EQ(group.GetSizeNumber(), 10u);
    // 5 is outside the named units on purpose, to show how a value other than K or M is written.
    group.SetSize(7, static_cast<SorvUnit>(5));
    group.SetReuse(0);
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Text)[2], "SIZE 7M") << "every unit but 0 is written as M";
}

TEST_F(GroupTest, RemovedMembersLeaveAnEmptyListThatPassesTheMemberCheck)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(InitNew(group).Succeeded());
    group.SetSize(100, SorvUnitK);
    group.AddMember("a.log");
    group.AddMember("b.log");
    // The same name may be added twice. The list a, b, a then loses its first a.log and becomes b,
    // a.
    group.AddMember("a.log");
    group.RemoveMember("a.log");
    EXPECT_EQ(MembersOf(group), (std::vector<std::string>{"b.log", "a.log"})) << "only the first a.log goes";
    group.RemoveMember("b.log");
    group.RemoveMember("a.log");
    // Removing a name that is not in the list changes nothing.
    group.RemoveMember("never-added.log");
    EXPECT_EQ(ParametersOf("AddRedoLogGroup", Kind::Text)[1], "()");
    // The check passes; the instance then refuses a group without members.
    const KelResult result = group.Commit();
    // The check for message 1003 refuses a group that never had a member, but not one whose list
    // has been emptied. The statement with "()" is therefore sent, and the refusal comes back as a
    // commit failure instead of a numbered message.
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseCommit);
    EXPECT_FALSE(result.IsMessage());
}

TEST_F(GroupTest, ExistingGroupLoadsItsDefinitionAndIsNotModified)
{
    // The group is copied because the pointer from FindGroup refers to a vector that the next call
    // refills.
    const LumInstance::LogGroup expected = *FindGroup(2);
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("2", &session, 0).Succeeded());
    EXPECT_EQ(MembersOf(group), expected.members);
    EXPECT_EQ(group.GetSizeNumber(), static_cast<unsigned>(expected.sizeKb));
    EXPECT_EQ(group.GetSizeUnits(), SorvUnitK);
    EXPECT_FALSE(group.IsModified());
    EXPECT_TRUE(group.GetSQLText().IsEmpty());

    // Reuse, size and name alone do not make an existing group modified.
    group.SetReuse(1);
    group.SetSize(99, SorvUnitM);
    EXPECT_FALSE(group.IsModified());
    // With no member added there is nothing to send, so Commit succeeds and leaves the journal
    // empty.
    session.ClearJournal();
    EXPECT_TRUE(group.Commit().Succeeded());
    EXPECT_TRUE(session.GetJournal().empty());
}

TEST_F(GroupTest, AnExistingGroupWithoutMemberRowsHasAnEmptyListAndIsNotModified)
{
    // The query for the members returns no rows here, which is not an error. The size comes from
    // another query and is still loaded.
    session.Fail("NavRedoLogfiles", "", FaultySession::Fault::Empty);
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    EXPECT_EQ(group.IsMemberListEmpty(), 1);
    EXPECT_FALSE(group.IsModified());
    EXPECT_EQ(group.GetSizeNumber(), 1024u);
}

TEST_F(GroupTest, AddedMembersOfAnExistingGroupAreCommittedOrDroppedByReinit)
{
    // Kept as a copy to compare with later, since FindGroup(3) is called again after the commit.
    const std::vector<std::string> loaded = FindGroup(3)->members;
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("3", &session, 0).Succeeded());
    group.AddMember("z.log");
    group.AddMember("w.log");
    group.SetReuse(1);
    EXPECT_TRUE(group.IsModified());
    // For an existing group the statement lists only the added members, then the reuse clause,
    // then the group number. The members already loaded are left out.
    EXPECT_EQ(ParametersOf("AddRedoLogMember", Kind::Text),
              (std::vector<std::string>{"'z.log', 'w.log'", "REUSE", "3"}));
    group.SetReuse(0);
    EXPECT_EQ(ParametersOf("AddRedoLogMember", Kind::Text)[1], "");

    // The copy is made while two additions are pending and holds them beside the loaded members.
    SorvRedoLogGroup uncommitted(group);
    EXPECT_EQ(MembersOf(uncommitted).size(), loaded.size() + 2);

    ASSERT_TRUE(group.Commit().Succeeded());
    std::vector<std::string> expected = loaded;
    expected.push_back("z.log");
    expected.push_back("w.log");
    EXPECT_EQ(FindGroup(3)->members, expected);
    EXPECT_FALSE(group.IsModified());

    group.AddMember("later.log");
    ASSERT_TRUE(group.IsModified());
    // Reinit loads the group from the database again. later.log was never committed, so it
    // disappears, while z.log and w.log stay because they are stored there now.
    ASSERT_TRUE(group.Reinit(0).Succeeded());
    EXPECT_EQ(MembersOf(group), expected);
    EXPECT_FALSE(group.IsModified());
    EXPECT_TRUE(group.GetSQLText().IsEmpty());
}

TEST_F(GroupTest, CopyCountsEveryMemberAsAdded)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    group.AddMember("extra.log");
    group.SetReuse(1);
    SorvRedoLogGroup copy(group);
    EXPECT_EQ(MembersOf(copy), MembersOf(group));
    // Two members were loaded and one was added, so the copy has three.
    EXPECT_EQ(MembersOf(copy).size(), 3u);
    EXPECT_EQ(copy.GetReuse(), 1);
}

TEST_F(GroupTest, EachPageRequestGivesANewPageAndOnlyIndexZeroHasOne)
{
    SorvRedoLogGroup group;
    EXPECT_EQ(group.GetNumPages(), 1u);
    // The caller owns the page it gets, so both are held in unique_ptr. With both alive at once,
    // different addresses prove that the second is not the first handed out again.
    std::unique_ptr<KelPropertyPage> first(group.GetPageAt(0));
    std::unique_ptr<KelPropertyPage> second(group.GetPageAt(0));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->GetDialogId(), 12553u);
    // An index past the last page gives null, so a caller has to check it or stay below
    // GetNumPages.
    EXPECT_EQ(group.GetPageAt(1), nullptr);
}

TEST_F(GroupTest, LoadFailuresGiveCauseThree)
{
    for (const char* key : {"NextLogGroupNumber", "NavRedoLogfiles", "RedoLogfileSize"}) {
        SCOPED_TRACE(key);
        session.Fail(key, std::string("cannot read ") + key);
        SorvRedoLogGroup group;
        // The next number is read only for a new group, while the members and the size are read
        // for an existing one. Each key therefore needs the kind of Init that uses it.
        const bool creating = std::string(key) == "NextLogGroupNumber";
        const KelResult result = group.Init(creating ? DruString() : DruString("1"), &session,
                                            creating ? unsigned{KelObject::kelInitCreate} : 0u);
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.GetCause(), KelResult::kelCauseLoad);
        EXPECT_EQ(result.GetText().str(), std::string("cannot read ") + key);
        EXPECT_EQ(result.GetExtra(), 0);
        // The key is healed so that the next round fails on its own key alone.
        session.Heal(key);
    }
}

// Missing member rows are accepted on loading, but a missing size row is not. That is what keeps a
// number that does not exist from loading as an empty group.
TEST_F(GroupTest, UnknownGroupFailsToLoad)
{
    SorvRedoLogGroup group;
    const KelResult result = group.Init("42", &session, 0);
    ASSERT_TRUE(result.Failed()) << "a group without a size row cannot be loaded";
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseLoad);
    EXPECT_FALSE(result.GetText().IsEmpty());
}

TEST_F(GroupTest, CommitFailureKeepsTheGroupModifiedAndTheSameStatementCanBeSentAgain)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    group.AddMember("again.log");
    session.Fail("AddRedoLogMember", "the instance is busy");

    KelResult result = group.Commit();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseCommit);
    EXPECT_EQ(result.GetText(), "the instance is busy");
    EXPECT_TRUE(group.IsModified());

    session.Heal("AddRedoLogMember");
    ASSERT_TRUE(group.Commit().Succeeded());
    EXPECT_EQ(FindGroup(1)->members.back(), "again.log");
}

// Fault::Other raises an exception that is not the database's own error. Commit still returns a
// result instead of letting it through, but with the general cause and a fixed text.
TEST_F(GroupTest, CommitEndedByAnotherExceptionGivesCauseOne)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    group.AddMember("x.log");
    session.Fail("AddRedoLogMember", "", FaultySession::Fault::Other);
    const KelResult result = group.Commit();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseGeneral);
    EXPECT_EQ(result.GetText(), "Unknown exception type caught.\n");
    EXPECT_TRUE(group.IsModified());
}

// Building the preview can fail without failing the edit that caused it. AddMember succeeds, the
// member stays pending, and the text shown in place of the statement depends on the kind of
// exception.
TEST_F(GroupTest, PreviewFailureShowsInThePreviewOnly)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());

    session.Fail("AddRedoLogMember", "no text today");
    EXPECT_TRUE(group.AddMember("p.log").Succeeded());
    EXPECT_EQ(group.GetSQLText().str(), Message(1200, "QRX"));
    EXPECT_TRUE(group.IsModified());

    session.Fail("AddRedoLogMember", "", FaultySession::Fault::Other);
    EXPECT_TRUE(group.AddMember("q.log").Succeeded());
    EXPECT_EQ(group.GetSQLText(), "<error retrieving SQL text>");
    EXPECT_TRUE(group.IsModified());
}

// The answer is queued before Drop, which asks its question before it returns. A No comes back as
// a failed result with its own cause and no text, so a caller can tell it from an error.
TEST_F(GroupTest, DropAsksAndSendsOnlyOnYes)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("2", &session, 0).Succeeded());

    desktop.QueueAnswer(IDNO);
    KelResult result = group.Drop();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseNotConfirmed);
    EXPECT_TRUE(result.GetText().IsEmpty());
    EXPECT_NE(FindGroup(2), nullptr);

    const auto messages = desktop.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].style, 36u);
    EXPECT_NE(messages[0].text.Find("2"), -1) << "the question names the group";
    const auto& transcript = desktop.Transcript();
    // The wait cursor goes on and off even after a No, and only after the answer is given, so it
    // does not cover the question.
    ASSERT_EQ(transcript.size(), 4u) << "the question, its answer, the wait cursor on and off";
    EXPECT_EQ(transcript[1].text, "action: answer no");
    EXPECT_EQ(transcript[2].kind, TranscriptEntry::Kind::WaitCursorBegin);
    EXPECT_EQ(transcript[3].kind, TranscriptEntry::Kind::WaitCursorEnd);

    desktop.QueueAnswer(IDYES);
    EXPECT_TRUE(group.Drop().Succeeded());
    EXPECT_EQ(FindGroup(2), nullptr);
    // Each Drop has to take back the wait cursor it set, or the cursor would stay after the call.
    EXPECT_EQ(desktop.WaitCursorDepth(), 0);
}

TEST_F(GroupTest, DropFailureGivesCauseEight)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    session.Fail("DropRedoLogGroup", "the group is in use");
    desktop.QueueAnswer(IDYES);
    const KelResult result = group.Drop();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseStatement);
    EXPECT_EQ(result.GetText(), "the group is in use");
    // The wait cursor is also taken back when the statement fails.
    EXPECT_EQ(desktop.WaitCursorDepth(), 0);
}

TEST_F(GroupTest, FileNamesReachTheDictionaryExactlyAsTyped)
{
    // These names hold quotes and text that looks like a statement. Written into the SQL without
    // care, the second would end the string early and drop group 1.
    const std::string names[] = {"it's.log", "x'); DROP LOG GROUP 1; --", "a'',''b.log"};
    SorvRedoLogGroup group;
    ASSERT_TRUE(group.Init("1", &session, 0).Succeeded());
    for (const std::string& name : names)
        group.AddMember(DruString(name));
    // Every quote inside a name is doubled and the whole is put in quotes. it's.log becomes
    // 'it''s.log', and the four quotes of the third name become eight.
    EXPECT_EQ(ParametersOf("AddRedoLogMember", Kind::Text)[0],
              "'it''s.log', 'x''); DROP LOG GROUP 1; --', 'a'''',''''b.log'");
    ASSERT_TRUE(group.Commit().Succeeded());
    const std::vector<std::string> members = FindGroup(1)->members;
    // Group 1 started with two members and gets three more. The comparison below skips the first
    // two.
    ASSERT_EQ(members.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(members.begin() + 2, members.end()),
              std::vector<std::string>(std::begin(names), std::end(names)));
    // Three groups remain, so the DROP inside the second name was stored as text and did not run.
    EXPECT_EQ(demo.instance()->LogGroups().size(), 3u);
}

TEST_F(GroupTest, AGroupNameThatIsNotANumberIsRefusedBeforeAnythingRuns)
{
    SorvRedoLogGroup group;
    ASSERT_TRUE(InitNew(group).Succeeded());
    // The size and the member are set so that the group's own checks pass and the name is the one
    // thing left to refuse.
    group.SetSize(100, SorvUnitK);
    group.AddMember("n.log");
    group.SetName("5; DROP LOG GROUP 1");
    EXPECT_EQ(group.GetSQLText().str(), Message(1200, "QRX"));
    const auto groupsBefore = demo.instance()->LogGroups().size();
    const KelResult result = group.Commit();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseCommit);
    // The refusal names the statement and the position of the bad parameter; the group number is
    // its first.
    EXPECT_NE(result.GetText().Find("AddRedoLogGroup"), -1) << result.GetText().str();
    EXPECT_NE(result.GetText().Find("1"), -1) << "the description names the parameter";
    EXPECT_EQ(demo.instance()->LogGroups().size(), groupsBefore);
}

// The result of Init is not looked at, because only the traces matter here: a failure that the
// code handles must not also be reported as a failed assertion.
TEST_F(GroupTest, HandlersReportNoAssertionForWhatTheyCatch)
{
    SorvRedoLogGroup group;
    session.Fail("NavRedoLogfiles");
    group.Init("1", &session, 0);
    for (const std::string& trace : traces)
        EXPECT_EQ(trace.find("Assertion failed"), std::string::npos) << trace;
}

} // namespace
