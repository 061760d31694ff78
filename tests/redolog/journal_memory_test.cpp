// Typing on a page costs no memory that stays: the session keeps the
// actions it sent and the latest preview, not every preview.

#include <malloc.h>

#include "redolog/page_fixture.h"

namespace {

// A desktop that shows the latest preview, as a person's screen does,
// without recording every one.
class LiveDesktop : public HeadlessDesktop {
public:
    void PreviewChanged(CPropertySheet&, const CString& statement) override { shown = statement; }
    CString shown;
};

class JournalMemory : public PageTest {
protected:
    static size_t HeapInUse() { return mallinfo2().uordblks; }

    LiveDesktop live;
    ScopedDesktop showing{live};
};

TEST_F(JournalMemory, TypingOnTheGroupPageOfAThousandMembersKeepsMemoryFlat)
{
    ASSERT_TRUE(group.Init(DruString(), &session, KelObject::kelInitCreate).Succeeded());
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(group.AddMember(DruString("member" + std::to_string(i) + ".log")).Succeeded());
    ASSERT_TRUE(sheet.PrepareProperties(&group));
    ASSERT_TRUE(live.Show(sheet));
    const auto type = [&](int keys) {
        for (int i = 0; i < keys; ++i)
            live.Perform(Action::TypeText(kSizeNumber, i % 2 ? "1" : "2"));
    };
    type(100);
    const size_t sent = session.GetJournal().size();
    const size_t before = HeapInUse();
    type(3000);
    const size_t grown = HeapInUse() > before ? HeapInUse() - before : 0;
    live.Close(sheet);

    EXPECT_EQ(session.GetJournal().size(), sent) << "a preview sends nothing";
    ASSERT_NE(session.GetLastPreview("AddRedoLogGroup"), nullptr);
    EXPECT_NE(live.shown.Find("member999.log"), -1);
    // Each preview of this group is some 20 KiB; keeping them all would be 60 MiB.
    EXPECT_LT(grown, 1u << 20);
}

LumJournalEntry SentAction(const std::string& key, const DruString& text = {})
{
    LumJournalEntry entry;
    entry.kind = LumJournalEntry::Kind::Void;
    entry.key = DruString(key);
    entry.text = text;
    entry.ok = true;
    return entry;
}

TEST(LumJournalBound, TheOldestActionsGoFirstAndAreCounted)
{
    LumJournal journal;
    const size_t recorded = LumJournal::kMostEntries + 10;
    for (size_t i = 0; i < recorded; ++i)
        journal.Record(SentAction("k" + std::to_string(i)));
    EXPECT_LE(journal.Sent().size(), LumJournal::kMostEntries);
    EXPECT_EQ(journal.Sent().size() + journal.Forgotten(), recorded);
    EXPECT_EQ(journal.Sent().back().key.str(), "k" + std::to_string(recorded - 1));

    // A few big actions are bounded by their size as well.
    journal.Clear();
    const DruString big(std::string(1u << 20, 'x'));
    for (int i = 0; i < 40; ++i)
        journal.Record(SentAction("big", big));
    EXPECT_LT(journal.Sent().size(), 40u);
    EXPECT_GT(journal.Forgotten(), 0u);
}

} // namespace
