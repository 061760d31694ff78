/*
 * Shows message boxes on a headless desktop installed for the test, which gives out queued answers
 * in order and keeps a transcript to check afterwards. With no desktop installed, DoModal throws.
 */
#include <gtest/gtest.h>

#include "dru/drumsgdlg.h"
#include "toolkit/headless_desktop.h"

TEST(DruMsgDlg, ShowsOnTheCurrentDesktopAndReturnsTheAnswer)
{
    HeadlessDesktop desktop;
    ScopedDesktop installed(desktop);
    desktop.QueueAnswer(IDOK);
    desktop.QueueAnswer(IDYES);
    desktop.QueueAnswer(IDNO);
    desktop.QueueAnswer(IDNO);

    struct Case {
        unsigned constructed;
        unsigned given;
        unsigned shown;
        int answer;
    };
    // A style given to DoModal replaces the constructed one, and 0 keeps it: 36 with 0 shows 36,
    // 36 with 292 shows 292.
    const Case cases[] = {{0, 0, 0, IDOK}, {36, 0, 36, IDYES}, {0, 292, 292, IDNO}, {36, 292, 292, IDNO}};
    for (const Case& c : cases) {
        DruMsgDlg dialog("Replace it?", c.constructed);
        EXPECT_EQ(dialog.DoModal(c.given), c.answer);
        EXPECT_EQ(dialog.GetStyle(), c.constructed);
    }

    const std::vector<TranscriptEntry> shown = desktop.Messages();
    ASSERT_EQ(shown.size(), 4u);
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].text, "Replace it?");
        EXPECT_EQ(shown[i].style, cases[i].shown) << i;
    }
}

TEST(DruMsgDlg, WithoutADesktopTheHostIsTold)
{
    DruMsgDlg dialog("text");
    EXPECT_THROW(dialog.DoModal(), DesktopError);
}
