/*
 * Checks the desktop that stands in for a screen: message boxes take their answers from a queue
 * filled beforehand, and what happens is written to a transcript. An answer must be queued before
 * the box that uses it, and must be one the box's buttons offer; otherwise MessageBox throws. Code
 * that is not handed a desktop reaches the one installed by ScopedDesktop, which puts back the
 * previous one when it ends.
 */
#include <gtest/gtest.h>

#include "toolkit/cobject.h"
#include "toolkit/headless_desktop.h"

namespace {

constexpr unsigned kQuestion = MB_YESNO | MB_ICONQUESTION;         // 36
// The sum is 4 for the buttons, 32 for the icon and 256 for the second button as default.
constexpr unsigned kQuestionNoDefault = kQuestion | MB_DEFBUTTON2; // 292

} // namespace

TEST(HeadlessDesktop, AnswersComeInOrderAndAreRecorded)
{
    HeadlessDesktop desktop;
    desktop.QueueAnswer(IDYES);
    desktop.QueueAnswer(IDNO);
    desktop.QueueAnswer(IDOK);

    EXPECT_EQ(desktop.MessageBox("first?", kQuestion), IDYES);
    EXPECT_EQ(desktop.MessageBox("second?", kQuestionNoDefault), IDNO);
    EXPECT_EQ(desktop.MessageBox("done", MB_OK), IDOK);
    EXPECT_EQ(desktop.PendingAnswers(), 0);

    // The entries carry both the question and the answer it got, so a test can check afterwards
    // what was asked.
    const std::vector<TranscriptEntry> messages = desktop.Messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "first?");
    EXPECT_EQ(messages[0].style, 36u);
    EXPECT_EQ(messages[0].answer, IDYES);
    EXPECT_EQ(messages[1].style, 292u);
    EXPECT_EQ(messages[1].answer, IDNO);
    EXPECT_EQ(messages[2].text, "done");
    EXPECT_EQ(messages[2].style, 0u);
    // Answer 7 is IDNO; the printed line gives style and answer as numbers.
    EXPECT_NE(desktop.TranscriptText().find("message (style 292, answer 7): second?"), std::string::npos);
}

TEST(HeadlessDesktop, MissingAnswerThrowsAndIsStillRecorded)
{
    HeadlessDesktop desktop;
    EXPECT_THROW(desktop.MessageBox("unexpected", MB_OK), DesktopError);
    // The entry has to be made before the throw, or the text of the unexpected box would be lost.
    ASSERT_EQ(desktop.Messages().size(), 1u);
    EXPECT_EQ(desktop.Messages()[0].text, "unexpected");
}

TEST(HeadlessDesktop, AnswerNotOfferedByTheStyleThrows)
{
    struct Case {
        unsigned style;
        int answer;
    };
    // An OK box offers no Yes, and a yes/no box neither OK nor Cancel, whichever button is its
    // default. Each case gets a fresh desktop, so the counts below start from zero.
    for (const Case c : {Case{MB_OK, IDYES}, Case{kQuestion, IDOK}, Case{kQuestionNoDefault, IDCANCEL}}) {
        HeadlessDesktop desktop;
        desktop.QueueAnswer(c.answer);
        EXPECT_THROW(desktop.MessageBox("text", c.style), DesktopError) << c.style << " " << c.answer;
        EXPECT_EQ(desktop.PendingAnswers(), 0); // the wrong answer is used up, not left for the next box
        EXPECT_EQ(desktop.Messages().size(), 1u);
    }
}

TEST(HeadlessDesktop, WaitCursorThroughACommandTarget)
{
    HeadlessDesktop desktop;
    CCmdTarget target;
    {
        ScopedDesktop installed(desktop);
        // The target is given no desktop; it finds the installed one, which is why the same call
        // throws once the scope has ended.
        target.BeginWaitCursor();
        target.BeginWaitCursor();
        EXPECT_EQ(desktop.WaitCursorDepth(), 2);
        target.EndWaitCursor();
        target.EndWaitCursor();
        target.EndWaitCursor(); // one too many does not go below zero
        EXPECT_EQ(desktop.WaitCursorDepth(), 0);
    }
    // Two begins and three ends: the surplus end leaves the depth at 0 but still gets its entry.
    EXPECT_EQ(desktop.Transcript().size(), 5u);
    EXPECT_EQ(desktop.Transcript()[0].kind, TranscriptEntry::Kind::WaitCursorBegin);
    EXPECT_EQ(desktop.Transcript()[4].kind, TranscriptEntry::Kind::WaitCursorEnd);

    // The scope put back "no desktop".
    EXPECT_THROW(ToolkitDesktop::Current(), DesktopError);
    EXPECT_THROW(target.BeginWaitCursor(), DesktopError);
}

TEST(HeadlessDesktop, ScopesNest)
{
    HeadlessDesktop outer, inner;
    ScopedDesktop first(outer);
    {
        ScopedDesktop second(inner);
        EXPECT_EQ(&ToolkitDesktop::Current(), &inner);
    }
    // Ending the inner scope brings back the outer desktop, not the state of having none.
    EXPECT_EQ(&ToolkitDesktop::Current(), &outer);
}
