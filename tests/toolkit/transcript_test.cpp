#include <gtest/gtest.h>

#include "toolkit/transcript.h"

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
    ASSERT_GE(entries.size(), 75u);
    EXPECT_EQ(entries.back().text, PreviewText(999));
    for (size_t i = 1; i < entries.size(); ++i)
        EXPECT_EQ(entries[i - 1].text, PreviewText(999 - static_cast<int>(entries.size() - i)));
}

} // namespace
