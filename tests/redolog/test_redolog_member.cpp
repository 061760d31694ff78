// The redo log member on a real demo instance (groups 1 to 3, two members each).

#include <memory>

#include "kel/kelpropertypage.h"
#include "redolog/redolog_fixture.h"
#include "redolog/sorvrg.h"
#include "redolog/sorvrm.h"

namespace {

using Kind = LumJournalEntry::Kind;

// The helpers here read state afresh on each call, so a test can change the instance and ask again
// without holding on to old results.
class MemberTest : public RedoLogTest {
protected:
    // The create flag makes the member a new one, to be added on commit. The tests that load a
    // member the instance already has call Init with 0 instead.
    KelResult InitNew(SorvRedoLogMember& member, const char* name)
    {
        return member.Init(DruString(name), &session, KelObject::kelInitCreate);
    }
    // Kind::Text asks for the last preview, not for a statement that was sent, so this shows what
    // a commit would send at the moment.
    std::vector<std::string> AddParameters() const { return ParametersOf("AddRedoLogMember", Kind::Text); }
    // The group must exist, since the lookup result is dereferenced unchecked. The name is
    // returned as a copy because the next FindGroup refills the list it came from.
    std::string FirstMemberOf(long long group) { return FindGroup(group)->members.front(); }
};

// Creating a member already talks to the session: Init sends CommitSQL and leaves the member
// modified, before any setter is called.
TEST_F(MemberTest, NewMemberStartsModifiedAfterTheCommitStatement)
{
    SorvRedoLogMember member;
    EXPECT_EQ(member.GetGroup(), 0u);
    EXPECT_EQ(member.GetReuse(), 0);
    EXPECT_EQ(member.GetLogGroupSelected(), 0);
    ASSERT_TRUE(InitNew(member, "m1.log").Succeeded());
    const LumJournalEntry* commit = LastOf("CommitSQL", Kind::Void);
    ASSERT_NE(commit, nullptr);
    EXPECT_TRUE(commit->ok);
    EXPECT_TRUE(member.IsModified());
    // The group was never set: its text is empty, which the session cannot
    // make a statement of, and the preview says so.
    EXPECT_EQ(AddParameters(), (std::vector<std::string>{"'m1.log'", "", ""}));
    // The text shown in place of a statement is the message loaded by number and facility, so the
    // check follows the message file instead of a fixed wording.
    EXPECT_EQ(member.GetSQLText().str(), Message(1200, "QRX"));
}

// No GetSQLText comes before the parameters are read, so the preview must already be up to date
// once the setters return.
TEST_F(MemberTest, AddParametersFollowNameReuseAndGroup)
{
    struct Case {
        const char* name;
        int reuse;
        std::vector<std::string> expected;
    };
    // The name goes out as a quoted literal with inner quotes doubled: it's.log becomes
    // 'it''s.log', and an empty name becomes two quotes. Any reuse value tried here other than 0
    // gives REUSE, yet GetReuse still returns the number that was set, such as 2.
    const Case cases[] = {
        {"m1.log", 1, {"'m1.log'", "REUSE", "2"}},
        {"m1.log", 0, {"'m1.log'", "", "2"}},
        {"m1.log", 2, {"'m1.log'", "REUSE", "2"}},
        {"it's.log", 0, {"'it''s.log'", "", "2"}},
        {"", 0, {"''", "", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SorvRedoLogMember member;
        ASSERT_TRUE(InitNew(member, c.name).Succeeded());
        member.SetReuse(c.reuse);
        member.SetGroup(2);
        EXPECT_EQ(member.GetReuse(), c.reuse);
        EXPECT_EQ(AddParameters(), c.expected);
        EXPECT_TRUE(member.IsModified());
    }
}

TEST_F(MemberTest, CommittingANewMemberAddsItToItsGroup)
{
    SorvRedoLogMember member;
    ASSERT_TRUE(InitNew(member, "m1.log").Succeeded());
    member.SetGroup(2);
    member.SetReuse(1);
    // Taken before the commit, because it is compared with the text that Commit really sends.
    // After the commit the member is neither modified nor being created.
    const DruString preview = member.GetSQLText();
    ASSERT_TRUE(member.Commit().Succeeded());
    EXPECT_EQ(LastOf("AddRedoLogMember", Kind::Void)->text, preview);
    EXPECT_EQ(FindGroup(2)->members.back(), "m1.log");
    EXPECT_FALSE(member.IsModified());
    EXPECT_FALSE(member.IsCreating());

    // An empty name is not stopped on the client side. It travels as '' and comes back as a commit
    // failure.
    SorvRedoLogMember empty;
    ASSERT_TRUE(InitNew(empty, "").Succeeded());
    empty.SetGroup(1);
    const KelResult refused = empty.Commit();
    ASSERT_TRUE(refused.Failed()) << "the instance refuses a file without a name";
    EXPECT_EQ(refused.GetCause(), KelResult::kelCauseCommit);
    // A refused statement is journaled too: the last sent entry holds the empty name, not the
    // 'm1.log' of the commit that worked before it.
    EXPECT_EQ(LastOf("AddRedoLogMember", Kind::Void)->parameters.front(), "''");
}

// An existing member is compared by name with its saved state, so going back to the old name
// clears both the modified flag and the preview.
TEST_F(MemberTest, ExistingMemberIsModifiedOnlyWhileItsNameDiffers)
{
    const std::string name = FirstMemberOf(3);
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(name), &session, 0).Succeeded());
    // The caller gave only a file name; the group number was found by loading.
    EXPECT_EQ(member.GetGroup(), 3u);
    EXPECT_FALSE(member.IsModified());
    EXPECT_TRUE(member.GetSQLText().IsEmpty());

    member.SetReuse(1);
    member.SetGroup(1);
    EXPECT_FALSE(member.IsModified()) << "reuse and group matter only for a new member";
    member.SetName(DruString(name));
    EXPECT_FALSE(member.IsModified());

    member.SetName("b.log");
    EXPECT_TRUE(member.IsModified());
    // A rename passes the old name first and then the new one, both without the quotes that the
    // add parameters carry.
    EXPECT_EQ(ParametersOf("RenameRedoLogMember", Kind::Text), (std::vector<std::string>{name, "b.log"}));
    member.SetName(DruString(name));
    EXPECT_FALSE(member.IsModified());
    EXPECT_TRUE(member.GetSQLText().IsEmpty());

    // Cleared first, so that anything found afterwards could only have been sent by this Commit.
    session.ClearJournal();
    EXPECT_TRUE(member.Commit().Succeeded());
    EXPECT_TRUE(session.GetJournal().empty()) << "nothing to send";
}

TEST_F(MemberTest, RenameIsCommittedOrUndoneByReinit)
{
    const std::string name = FirstMemberOf(1);
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(name), &session, 0).Succeeded());
    // This rename is never committed, so Reinit has to bring back the name that was loaded.
    member.SetName("later.log");
    ASSERT_TRUE(member.Reinit(0).Succeeded());
    EXPECT_EQ(member.GetName().str(), name);
    EXPECT_FALSE(member.IsModified());

    member.SetName("b.log");
    // Kept from before the commit, to be compared with the statement that goes out.
    const DruString preview = member.GetSQLText();
    ASSERT_TRUE(member.Commit().Succeeded());
    EXPECT_EQ(ParametersOf("RenameRedoLogMember", Kind::Void), (std::vector<std::string>{name, "b.log"}));
    EXPECT_EQ(LastOf("RenameRedoLogMember", Kind::Void)->text, preview) << "the statement sent is the one previewed";
    EXPECT_EQ(FirstMemberOf(1), "b.log");
    EXPECT_FALSE(member.IsModified());
    // Reinit returns to the saved name, so this shows that Commit moved the saved name on to
    // b.log. Were it still the old one, the load would look for a file that no longer exists.
    ASSERT_TRUE(member.Reinit(0).Succeeded());
    EXPECT_EQ(member.GetName(), "b.log") << "the committed name is the saved one";
}

// Three ways to fail a load share one cause: a fault while reloading, a name the instance does not
// know, and a failed first statement of a new member.
TEST_F(MemberTest, LoadFailuresGiveCauseThree)
{
    const std::string name = FirstMemberOf(2);
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(name), &session, 0).Succeeded());
    // An uncommitted rename is needed here, to tell the restored name apart from the modified flag
    // that stays set.
    member.SetName("renamed.log");

    session.Fail("GetLogFileGroupNumber", "dictionary locked");
    KelResult result = member.Reinit(0);
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseLoad);
    EXPECT_EQ(result.GetText(), "dictionary locked");
    // The saved name came back before the load, and the failed load
    // refreshed nothing: the member is as the rename left it.
    EXPECT_EQ(member.GetName().str(), name);
    // The name equals the saved one again, but the flag is recomputed only after a load that
    // works, so it still says modified.
    EXPECT_TRUE(member.IsModified());
    session.Heal("GetLogFileGroupNumber");
    // A new rename shows which old name the member holds: the first parameter must be the loaded
    // name, not renamed.log.
    member.SetName("again.log");
    EXPECT_EQ(ParametersOf("RenameRedoLogMember", Kind::Text), (std::vector<std::string>{name, "again.log"}))
        << "the saved name is still the loaded one";

    SorvRedoLogMember unknown;
    result = unknown.Init("nowhere.log", &session, 0);
    ASSERT_TRUE(result.Failed()) << "a file no group holds";
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseLoad);
    EXPECT_NE(result.GetText().Find("nowhere.log"), -1) << result.GetText().str();

    // A new member has nothing to look up, but its Init sends CommitSQL, and a fault there counts
    // as a load failure as well.
    session.Fail("CommitSQL", "no transaction");
    SorvRedoLogMember fresh;
    result = InitNew(fresh, "n.log");
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseLoad);
}

// A failed commit must lose nothing: the member stays modified and a plain second Commit, with no
// setter called in between, succeeds.
TEST_F(MemberTest, CommitFailuresKeepTheMemberModifiedWithItsParameters)
{
    struct Case {
        FaultySession::Fault fault;
        KelResult::KelErrorCause cause;
        const char* text;
        const char* newName;
    };
    // A dispatch fault keeps the text of the session, while any other fault is reported as general
    // with a fixed text, and "the file is busy" is lost.
    const Case cases[] = {
        {FaultySession::Fault::Dispatch, KelResult::kelCauseCommit, "the file is busy", "first.log"},
        {FaultySession::Fault::Other, KelResult::kelCauseGeneral, "Unknown exception type caught.\n", "second.log"},
    };
    for (const Case& c : cases) {
        SorvRedoLogMember member;
        // The name is read again in each round, because the retry of the first round has already
        // renamed the file to first.log.
        ASSERT_TRUE(member.Init(DruString(FirstMemberOf(1)), &session, 0).Succeeded());
        member.SetName(c.newName);
        // Set after SetName, so that the preview is made normally and only the commit meets the
        // fault.
        session.Fail("RenameRedoLogMember", "the file is busy", c.fault);
        const KelResult result = member.Commit();
        session.Heal("RenameRedoLogMember");
        ASSERT_TRUE(result.Failed());
        EXPECT_EQ(result.GetCause(), c.cause);
        EXPECT_EQ(result.GetText(), c.text);
        EXPECT_TRUE(member.IsModified());
        // The same statement goes out on the next try.
        ASSERT_TRUE(member.Commit().Succeeded());
        EXPECT_EQ(FirstMemberOf(1), c.newName);
    }
}

// Here the fault is in place before SetName, so making the preview fails. The error appears as the
// preview text and does not escape from the setter.
TEST_F(MemberTest, PreviewFailuresShowInThePreviewAndTheMemberStaysModified)
{
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(FirstMemberOf(1)), &session, 0).Succeeded());
    session.Fail("RenameRedoLogMember", "", FaultySession::Fault::Other);
    member.SetName("x.log");
    EXPECT_EQ(member.GetSQLText(), "<error retrieving SQL text>");
    EXPECT_TRUE(member.IsModified());
}

TEST_F(MemberTest, DropAsksAndSendsOnlyOnYes)
{
    const std::string name = FirstMemberOf(2);
    SorvRedoLogMember member;
    ASSERT_TRUE(member.Init(DruString(name), &session, 0).Succeeded());

    // The answer has to be queued before Drop asks. The fixture's TearDown fails the test if a
    // queued answer is left over, so each answer here also proves that a question was asked.
    desktop.QueueAnswer(IDNO);
    KelResult result = member.Drop();
    ASSERT_TRUE(result.Failed());
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseNotConfirmed);
    EXPECT_TRUE(result.GetText().IsEmpty());
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].style, 36u);
    EXPECT_NE(desktop.Messages()[0].text.Find(DruString(name)), -1);
    // A wait cursor is shown even when the answer is No, and each begin needs its end, or the
    // depth would not return to 0.
    EXPECT_EQ(desktop.EntriesOf(TranscriptEntry::Kind::WaitCursorBegin).size(), 1u);
    EXPECT_EQ(desktop.WaitCursorDepth(), 0);
    EXPECT_EQ(FirstMemberOf(2), name);

    // After a Yes the instance can still refuse. That gives a statement failure with its text,
    // distinct from the unconfirmed drop, whose text is empty.
    session.Fail("DropRedoLogMember", "the member is open");
    desktop.QueueAnswer(IDYES);
    result = member.Drop();
    EXPECT_EQ(result.GetCause(), KelResult::kelCauseStatement);
    EXPECT_EQ(result.GetText(), "the member is open");
    session.Heal("DropRedoLogMember");

    desktop.QueueAnswer(IDYES);
    EXPECT_TRUE(member.Drop().Succeeded());
    // The group had two members and neither the No nor the refusal removed one, so one is left.
    EXPECT_EQ(FindGroup(2)->members.size(), 1u);
    EXPECT_EQ(desktop.WaitCursorDepth(), 0);
}

// A group's drop and a member's fail alike: the instance's refusal is a
// statement failure, any other fault a general one, and neither escapes.
TEST_F(MemberTest, AGroupsAndAMembersDropFailAlike)
{
    struct Case {
        FaultySession::Fault fault;
        KelResult::KelErrorCause cause;
        const char* text;
    };
    const Case cases[] = {
        {FaultySession::Fault::Dispatch, KelResult::kelCauseStatement, "it is in use"},
        {FaultySession::Fault::Other, KelResult::kelCauseGeneral, "Unknown exception type caught.\n"},
    };
    for (const Case& c : cases) {
        SorvRedoLogGroup group;
        ASSERT_TRUE(group.Init(DruString("3"), &session, 0).Succeeded());
        SorvRedoLogMember member;
        ASSERT_TRUE(member.Init(DruString(FirstMemberOf(2)), &session, 0).Succeeded());
        session.Fail("DropRedoLogGroup", "it is in use", c.fault);
        session.Fail("DropRedoLogMember", "it is in use", c.fault);
        // Both objects are driven through their common base. Each Drop asks its own question, so
        // an answer is queued inside the loop and not once per case.
        for (KelObject* object : {static_cast<KelObject*>(&group), static_cast<KelObject*>(&member)}) {
            desktop.QueueAnswer(IDYES);
            KelResult result;
            EXPECT_NO_THROW(result = object->Drop());
            EXPECT_EQ(result.GetCause(), c.cause);
            EXPECT_EQ(result.GetText(), c.text);
        }
        session.Heal("DropRedoLogGroup");
        session.Heal("DropRedoLogMember");
        // Neither drop took effect, which also lets the next case load the same group and member
        // again.
        EXPECT_NE(FindGroup(3), nullptr);
        EXPECT_EQ(FindGroup(2)->members.size(), 2u);
    }
}

// The source has had a preview made, yet the copy's SQL text is empty: the chosen values are
// copied, the texts are not.
TEST_F(MemberTest, CopyKeepsTheChoicesAndStartsWithEmptyTexts)
{
    SorvRedoLogMember member;
    ASSERT_TRUE(InitNew(member, "c.log").Succeeded());
    member.SetReuse(1);
    member.SetGroup(3);
    member.SetLogGroupSelected(1);
    SorvRedoLogMember copy(member);
    EXPECT_EQ(copy.GetReuse(), 1);
    EXPECT_EQ(copy.GetGroup(), 3u);
    EXPECT_EQ(copy.GetLogGroupSelected(), 1);
    EXPECT_TRUE(copy.GetSQLText().IsEmpty());

    EXPECT_EQ(member.GetNumPages(), 1u);
    // The caller owns the page that GetPageAt returns, hence the smart pointer. An index past the
    // last page gives null.
    std::unique_ptr<KelPropertyPage> page(member.GetPageAt(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetDialogId(), 12554u);
    EXPECT_EQ(member.GetPageAt(1), nullptr);
}

} // namespace
