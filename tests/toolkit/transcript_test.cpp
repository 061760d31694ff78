/*
 * Checks how a transcript stores its entries: without a limit it keeps them all, and with one it
 * drops the oldest. Entries made after a Clear or after old ones were dropped must show nothing of
 * the earlier texts.
 */
#include <gtest/gtest.h>

#include "toolkit/transcript.h"
#include "toolkit/useraction.h"

namespace {

CString PreviewText(int i) { return CString(("ALTER " + std::to_string(i)).c_str()); }

TEST(DesktopTranscript, KeepsEveryEntryUnlessBounded)
{
    DesktopTranscript transcript;
    for (int i = 0; i < 500; ++i)
        transcript.Preview(PreviewText(i));
    EXPECT_EQ(transcript.Entries().size(), 500u);
}

TEST(DesktopTranscript, ABoundedTranscriptKeepsTheLatestEntriesInOrder)
{
    DesktopTranscript transcript;
    transcript.KeepAtMost(100);
    for (int i = 0; i < 1000; ++i) {
        transcript.Preview(PreviewText(i));
        ASSERT_LE(transcript.Entries().size(), 100u);
    }
    const auto& entries = transcript.Entries();
    // Several old entries may go at once, so the size can fall below the limit, but not below 75.
    ASSERT_GE(entries.size(), 75u);
    EXPECT_EQ(entries.back().text, PreviewText(999));
    // Counts back from the newest: with 100 entries, the first must be number 900 and the last
    // 999.
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i - 1].text, PreviewText(999 - static_cast<int>(entries.size() - i)));
}

TEST(DesktopTranscript, EntriesMadeInTheStorageOfEntriesLetGoHoldOnlyTheirOwnText)
{
    // Texts longer than a string holds in place, so that their storage is
    // what a later entry is made in.
    const auto longText = [](int i) { return CString("ALTER " + std::string(40 + i % 7 * 30, 'x') + std::to_string(i)); };
    // The old texts have 40 to 220 filler characters, so the new ones are shorter than what was
    // there before.
    DesktopTranscript cleared;
    for (int i = 0; i < 50; ++i)
        cleared.Preview(longText(i));
    cleared.Clear();
    EXPECT_TRUE(cleared.Entries().empty());
    cleared.Preview("DROP LOG GROUP 3, a shorter text");
    cleared.Action(UserAction::ReplaceText(12539, "renamed.log"));
    cleared.Note("n");
    // Comparing the whole text would show a leftover tail or field from an old entry.
    EXPECT_EQ(cleared.Text(), "preview: DROP LOG GROUP 3, a shorter text\n"
                              "action: replace the text of 12539 with \"renamed.log\"\n"
                              "n\n");

    DesktopTranscript bounded;
    bounded.KeepAtMost(20);
    for (int i = 0; i < 200; ++i)
        bounded.Preview(longText(i));
    const auto& entries = bounded.Entries();
    ASSERT_FALSE(entries.empty());
    // The newest is number 199, and each step back is one lower.
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].text, longText(200 - static_cast<int>(entries.size() - i)));
}

} // namespace
