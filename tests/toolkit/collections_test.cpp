/*
 * Checks the toolkit's list and array classes through their public calls. The list tests build a
 * small list, change it at the head, middle and tail, and compare it with the expected items after
 * each step by walking it in both directions. A position serves as a cursor that becomes null past
 * either end. The pointer list is checked for leaving its objects alone, and the array for how it
 * treats indexes and counts outside its range.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "toolkit/collections.h"

namespace {

std::vector<CString> Forward(const CStringList& list)
{
    std::vector<CString> items;
    // GetNext returns the item at pos and moves pos on, so the loop header has no step of its own;
    // null ends it.
    for (POSITION pos = list.GetHeadPosition(); pos;)
        items.push_back(list.GetNext(pos));
    return items;
}

// Walking backwards catches a prev link that an insert or removal forgot.
std::vector<CString> Backward(CStringList& list)
{
    // Each item goes in at the front, which turns the tail-to-head walk back into list order, so
    // both walks can be held against one expected vector.
    std::vector<CString> items;
    for (POSITION pos = list.GetTailPosition(); pos;)
        items.insert(items.begin(), list.GetPrev(pos));
    return items;
}

void ExpectItems(CStringList& list, const std::vector<CString>& expected)
{
    EXPECT_EQ(Forward(list), expected);
    EXPECT_EQ(Backward(list), expected);
    // The count is checked apart from the links, since an insert or removal has to keep both
    // right.
    EXPECT_EQ(list.GetCount(), static_cast<int>(expected.size()));
}

} // namespace

TEST(StringList, EmptyListHasNoPositions)
{
    CStringList list;
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
    EXPECT_EQ(list.FindIndex(0), nullptr);
    EXPECT_EQ(list.Find("a"), nullptr);
}

TEST(StringList, GetNextAdvancesAndEndsInNull)
{
    CStringList list;
    list.AddTail("b");
    list.AddTail("c");
    list.AddHead("a");

    POSITION pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos), "a");
    // GetNext has already moved pos to "b"; GetAt reads there without moving, so the next GetNext
    // gives "b" again.
    EXPECT_EQ(list.GetAt(pos), "b");
    EXPECT_EQ(list.GetNext(pos), "b");
    EXPECT_EQ(list.GetNext(pos), "c");
    EXPECT_EQ(pos, nullptr);
    EXPECT_EQ(list.GetHead(), "a");
    EXPECT_EQ(list.GetTail(), "c");
}

TEST(StringList, InsertAndRemoveKeepBothDirectionsLinked)
{
    CStringList list;
    // b and d stay in use while neighbours are added around them, so an insert must leave existing
    // positions valid.
    const POSITION b = list.AddTail("b");
    list.InsertBefore(b, "a"); // new head
    const POSITION d = list.InsertAfter(b, "d");
    list.InsertBefore(d, "c"); // middle
    list.InsertAfter(d, "e");  // new tail
    ExpectItems(list, {"a", "b", "c", "d", "e"});

    list.RemoveAt(list.Find("c"));
    ExpectItems(list, {"a", "b", "d", "e"});
    list.RemoveAt(list.GetHeadPosition());
    ExpectItems(list, {"b", "d", "e"});
    list.RemoveAt(list.GetTailPosition());
    ExpectItems(list, {"b", "d"});
    EXPECT_EQ(list.RemoveHead(), "b");
    EXPECT_EQ(list.RemoveTail(), "d");
    ExpectItems(list, {});
    EXPECT_EQ(list.GetHeadPosition(), nullptr);

    list.AddTail("again"); // the emptied list is usable
    ExpectItems(list, {"again"});
}

TEST(StringList, FindIndexAndFind)
{
    CStringList list;
    for (const char* item : {"x", "y", "x", "z"})
        list.AddTail(item);

    EXPECT_EQ(list.GetAt(list.FindIndex(0)), "x");
    EXPECT_EQ(list.GetAt(list.FindIndex(3)), "z");
    EXPECT_EQ(list.FindIndex(4), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);

    const POSITION first = list.Find("x");
    EXPECT_EQ(first, list.FindIndex(0));
    // From index 0 the search skips the "x" it starts at and reaches index 2; from index 2 no
    // other "x" follows, hence null.
    EXPECT_EQ(list.Find("x", first), list.FindIndex(2)); // searches after the start
    EXPECT_EQ(list.Find("x", list.FindIndex(2)), nullptr);
    EXPECT_EQ(list.Find("w"), nullptr);

    list.SetAt(list.FindIndex(1), "Y");
    EXPECT_EQ(Forward(list), (std::vector<CString>{"x", "Y", "x", "z"}));
}

namespace {

// Counts its living instances in a counter owned by the test, which must outlive them because only
// a reference is held.
class Counted : public CObject {
public:
    explicit Counted(int& live) : m_live(live) { ++m_live; }
    ~Counted() override { --m_live; }

private:
    int& m_live;
};

} // namespace

TEST(ObList, NeverDeletesWhatItPointsTo)
{
    int live = 0;
    // The objects live on the stack, so a list that deleted one would destroy it a second time;
    // the counter would also fall below 3.
    Counted a(live), b(live), c(live);
    {
        CObList list;
        list.AddTail(&a);
        list.AddTail(&b);
        list.AddTail(&c);
        EXPECT_EQ(list.Find(&b), list.FindIndex(1));
        list.RemoveAt(list.Find(&b));
        EXPECT_EQ(list.RemoveHead(), &a);
        EXPECT_EQ(live, 3);
        // c is still in the list when the list goes away.
    }
    EXPECT_EQ(live, 3);
}

TEST(StringArray, AddInsertRemove)
{
    CStringArray array;
    EXPECT_EQ(array.GetUpperBound(), -1);
    EXPECT_EQ(array.Add("b"), 0);
    EXPECT_EQ(array.Add("d"), 1);
    // "b", "d" becomes "a", "b", "d"; index 2 then puts "c" before "d", and 99 lands at index 4.
    array.InsertAt(0, "a");
    array.InsertAt(2, "c");
    array.InsertAt(99, "e"); // past the end: appended
    ASSERT_EQ(array.GetSize(), 5);
    EXPECT_EQ(array[0], "a");
    EXPECT_EQ(array[2], "c");
    EXPECT_EQ(array[4], "e");

    // Takes out "b" and "c", leaving "a", "d", "e".
    array.RemoveAt(1, 2);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(array[1], "d");
    array.RemoveAt(1, 10); // count beyond the end stops at the end
    EXPECT_EQ(array.GetSize(), 1);
    // An index outside the array removes nothing and does not throw, unlike GetAt below.
    array.RemoveAt(5);
    array.RemoveAt(-1);
    EXPECT_EQ(array.GetSize(), 1);

    array.SetAt(0, "z");
    EXPECT_EQ(array.GetAt(0), "z");
    EXPECT_THROW(array.GetAt(1), std::out_of_range);
    array.RemoveAll();
    EXPECT_TRUE(array.IsEmpty());
}
