/*
 * Pins down how text becomes an int: leading white space and one sign are skipped, digits count up
 * to the first other character, and text without a leading number gives 0. Each table entry goes
 * through both the const char* and the CString overload; null has a test of its own.
 */
#include <gtest/gtest.h>

#include <climits>

#include "tov/tovutility.h"

namespace {

struct Case {
    const char* text;
    int expected;
};

class TStrToInt : public testing::TestWithParam<Case> {};

TEST_P(TStrToInt, Parses)
{
    EXPECT_EQ(TovUtility::TStrToInt(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
    EXPECT_EQ(TovUtility::TStrToInt(CString(GetParam().text)), GetParam().expected);
}

// Digits must follow the sign directly, so "- 5" gives 0. 2147483648 is one more than INT_MAX and
// stops there instead of wrapping to a negative number.
INSTANTIATE_TEST_SUITE_P(Cases, TStrToInt,
                         testing::Values(Case{"42", 42}, Case{"   42", 42}, Case{"\t\n 7", 7}, Case{"+8", 8},
                                         Case{"-17", -17}, Case{"007", 7}, Case{"12abc", 12}, Case{"3 4", 3},
                                         Case{"1.5", 1}, Case{"abc", 0}, Case{"", 0}, Case{"+", 0}, Case{"-", 0},
                                         Case{"- 5", 0}, Case{"+-5", 0}, Case{"x12", 0}, Case{"2147483647", INT_MAX},
                                         Case{"2147483648", INT_MAX}, Case{"99999999999999999999999", INT_MAX},
                                         Case{"-2147483648", INT_MIN}, Case{"-2147483649", INT_MIN},
                                         Case{"-99999999999999999999999", INT_MIN}));

} // namespace

TEST(TStrToIntNull, NullIsZero) { EXPECT_EQ(TovUtility::TStrToInt(static_cast<const char*>(nullptr)), 0); }
