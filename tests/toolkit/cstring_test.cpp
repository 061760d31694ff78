/*
 * Pins down how the toolkit's string searches, cuts, compares and converts, above all at the
 * edges. Searches return a zero-based index, or -1 for no match or a start outside the text.
 * Substring calls clamp their arguments instead of failing, and single-character access outside
 * the text yields a NUL.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "toolkit/cstring.h"

// A number passed for a text must not compile into a one-character text.
static_assert(!std::is_convertible_v<int, CString>);
static_assert(!std::is_convertible_v<char, CString>);

namespace {

struct FindCase {
    const char* text;
    const char* sub;
    int start;
    int expected;
};

class CStringFind : public testing::TestWithParam<FindCase> {};

TEST_P(CStringFind, Find)
{
    const FindCase& c = GetParam();
    EXPECT_EQ(CString(c.text).Find(c.sub, c.start), c.expected) << c.text << " / " << c.sub << " from " << c.start;
}

// The start is an index into the whole text, and so is the result: "bc" in "abcabc" from 2 is
// found at 4. From 4 the last "abc", which begins at 3, is already passed.
INSTANTIATE_TEST_SUITE_P(Cases, CStringFind,
                         testing::Values(FindCase{"abcabc", "bc", 0, 1}, FindCase{"abcabc", "bc", 2, 4},
                                         FindCase{"abcabc", "abc", 4, -1}, FindCase{"abc", "c", 3, -1},
                                         FindCase{"abc", "a", -1, -1}, FindCase{"abc", "a", 4, -1},
                                         FindCase{"abc", "", 0, 0}, FindCase{"abc", "abcd", 0, -1},
                                         FindCase{"", "a", 0, -1}));

} // namespace

TEST(CString, FindAndReverseFindChar)
{
    const CString path("/a/b/c.bdf");
    EXPECT_EQ(path.Find('/'), 0);
    EXPECT_EQ(path.Find('/', 1), 2);
    EXPECT_EQ(path.ReverseFind('/'), 4);
    EXPECT_EQ(path.ReverseFind('x'), -1);
    // The result is where the last match begins: "ab" occurs at 0 and 2, "ba" only at 1.
    EXPECT_EQ(CString("abab").ReverseFind("ab"), 2);
    EXPECT_EQ(CString("abab").ReverseFind("ba"), 1);
    EXPECT_EQ(CString("ab").ReverseFind("abc"), -1);
    EXPECT_EQ(CString().ReverseFind('a'), -1);
}

TEST(CString, SubstringsClampToTheText)
{
    const CString text("abc");
    struct Case {
        CString got;
        const char* expected;
    };
    // A negative start for Mid counts as 0 without shortening the count, so Mid(-2, 2) gives "ab"
    // and not an empty text.
    const Case cases[] = {
        {text.Left(0), ""},       {text.Left(2), "ab"},  {text.Left(-1), ""},     {text.Left(10), "abc"},
        {text.Right(2), "bc"},    {text.Right(-3), ""},  {text.Right(10), "abc"}, {text.Mid(1), "bc"},
        {text.Mid(3), ""},        {text.Mid(5), ""},     {text.Mid(-1), "abc"},   {text.Mid(1, 1), "b"},
        {text.Mid(1, 100), "bc"}, {text.Mid(1, -1), ""}, {text.Mid(-2, 2), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(CString, AccessAndCompare)
{
    const CString text("Ab");
    EXPECT_EQ(text.GetAt(1), 'b');
    EXPECT_EQ(text.GetAt(2), '\0');
    EXPECT_EQ(text.GetAt(-1), '\0');
    EXPECT_EQ(text.CompareNoCase("aB"), 0);
    // Without case this compares "ab" with "abc", and the shorter text sorts first.
    EXPECT_LT(text.CompareNoCase("abc"), 0);
    EXPECT_GT(CString("b").CompareNoCase("A"), 0);
    // The cast selects the const char* constructor; a null pointer becomes an empty text.
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)), "");
    EXPECT_EQ(CString('x', 3), "xxx");
    EXPECT_EQ(CString('x', -2), "");
    EXPECT_EQ("a" + CString("b") + 'c' + "d", "abcd");
}
