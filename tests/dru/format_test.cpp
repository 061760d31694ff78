/*
 * Formats texts through DruString in two ways and checks the result, the returned flag and the
 * trace. A table of cases hands ready-made argument lists to FormatArgs, and the later tests pass
 * ordinary C++ values to the Format template. Both fixtures replace the trace sink for the length
 * of one test and collect what is reported. One rule runs through all of it: a format that fits
 * its arguments returns true in silence, while any misfit returns false, leaves the unfilled
 * conversion as written and is reported.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "dru/drustring.h"
#include "tov/tovutility.h"

namespace {

using Arg = DruString::FormatArg;

// The flag matched stands for two things: the value FormatArgs must return and whether the trace
// must stay empty. The expected text is a std::string so that it can hold a zero byte.
struct Case {
    const char* format;
    std::vector<Arg> args;
    std::string expected;
    bool matched;
};

// GoogleTest finds this by its name and uses it to show a parameter; without it a failing case
// would be printed as raw bytes.
void PrintTo(const Case& c, std::ostream* out) { *out << '"' << c.format << '"'; }

// Every case runs with the trace captured, so that a case can also say
// how many reports it produced.
class Format : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        // The sink captures this, so TearDown has to put the previous one back before the fixture
        // is gone.
        m_previous = ZunSetTraceSink([this](std::string_view text) { m_traces.emplace_back(text); });
    }
    void TearDown() override { ZunSetTraceSink(std::move(m_previous)); }

    std::vector<std::string> m_traces;

private:
    ZunTraceSink m_previous;
};

TEST_P(Format, Table)
{
    const Case& c = GetParam();
    // The old contents must disappear in every case, also when the format is empty or does not
    // fit.
    DruString text("previous contents");
    EXPECT_EQ(text.FormatArgs(c.format, c.args), c.matched);
    EXPECT_EQ(text.str(), c.expected);
    // A clean format says nothing; a faulty one is reported, but not once per fault.
    if (c.matched)
        EXPECT_TRUE(m_traces.empty());
    else
        EXPECT_FALSE(m_traces.empty());
    // A format with three unfilled conversions, such as the third mismatched case, still has to
    // keep to this limit.
    EXPECT_LE(m_traces.size(), 2u);
}

// Narrowing can be followed by hand: 70000 under %hd is 70000 - 65536 = 4464, and 300 under %hhd
// is 300 - 256 = 44. A negative value under plain %u or %x shows 32 bits, so -1 gives 4294967295,
// while %lu shows 64. The last case carries a zero byte, which must end neither the argument nor
// the result.
INSTANTIATE_TEST_SUITE_P(
    Matching, Format,
    testing::Values(
        Case{"", {}, "", true}, Case{"no conversions", {}, "no conversions", true},
        Case{"Drop group %s?", {Arg(std::string("3"))}, "Drop group 3?", true},
        Case{"%d|%i|%u", {Arg(-5LL), Arg(7ULL), Arg(9LL)}, "-5|7|9", true},
        Case{"[%5d][%-5d][%05d][%+d][% d]",
             {Arg(42LL), Arg(42LL), Arg(42LL), Arg(42LL), Arg(42LL)},
             "[   42][42   ][00042][+42][ 42]",
             true},
        Case{"%x %X %o %#x %#o", {Arg(255LL), Arg(255ULL), Arg(8LL), Arg(255LL), Arg(8LL)}, "ff FF 10 0xff 010", true},
        Case{"%c%c", {Arg(65LL), Arg(98ULL)}, "Ab", true},
        Case{"[%.3s][%8.3s][%-4s]",
             {Arg(std::string("abcdef")), Arg(std::string("abcdef")), Arg(std::string("ab"))},
             "[abc][     abc][ab  ]",
             true},
        Case{"%.2f %05.1f %e %g %g",
             {Arg(3.14159), Arg(3.14159), Arg(1234.5), Arg(0.0001), Arg(1e20)},
             "3.14 003.1 1.234500e+03 0.0001 1e+20",
             true},
        Case{"%ld %lld %zu %hd %hhd %hhu",
             {Arg(1LL), Arg(2LL), Arg(3ULL), Arg(70000LL), Arg(300LL), Arg(300ULL)},
             "1 2 3 4464 44 44",
             true},
        // Values keep their width; only h and hh narrow them.
        Case{"%d %d", {Arg(LLONG_MIN), Arg(ULLONG_MAX)}, "-9223372036854775808 18446744073709551615", true},
        Case{"%u %lu %x", {Arg(-1LL), Arg(-1LL), Arg(-1LL)}, "4294967295 18446744073709551615 ffffffff", true},
        Case{"100%% sure, %d%%", {Arg(5LL)}, "100% sure, 5%", true},
        Case{"%s", {Arg(std::string("a\0b", 3))}, std::string("a\0b", 3), true}));

// An unfilled conversion is kept with its flags, width and precision. Arguments left over make the
// result false even when the text itself is complete, as with "plain". A star width, an unknown
// letter, a lone percent sign and a width of 99999 are not carried out but copied as they stand.
INSTANTIATE_TEST_SUITE_P(Mismatched, Format,
                         testing::Values(Case{"Drop group %s?", {}, "Drop group %s?", false},
                                         Case{"%s and %s", {Arg(std::string("a"))}, "a and %s", false},
                                         Case{"%-8.3s, %d, %5.2f", {}, "%-8.3s, %d, %5.2f", false},
                                         Case{"%d", {Arg(std::string("text"))}, "%d", false},
                                         Case{"%s", {Arg(7LL)}, "%s", false}, Case{"%f", {Arg(7LL)}, "%f", false},
                                         Case{"%x", {Arg(1.5)}, "%x", false},
                                         // The mismatched argument keeps its place: the next one goes on.
                                         Case{"%d %s", {Arg(std::string("x")), Arg(std::string("y"))}, "%d y", false},
                                         Case{"plain", {Arg(std::string("extra"))}, "plain", false},
                                         Case{"%s", {Arg(std::string("a")), Arg(2LL)}, "a", false},
                                         Case{"%*d", {Arg(5LL)}, "%*d", false}, Case{"%q %n %", {}, "%q %n %", false},
                                         Case{"50%", {}, "50%", false}, Case{"%99999d", {Arg(1LL)}, "%99999d", false}));

// These tests take no parameter, so the trace capture is repeated here on a plain fixture.
class FormatTemplate : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = ZunSetTraceSink([this](std::string_view text) { m_traces.emplace_back(text); });
    }
    void TearDown() override { ZunSetTraceSink(std::move(m_previous)); }

    std::vector<std::string> m_traces;

private:
    ZunTraceSink m_previous;
};

} // namespace

TEST_F(FormatTemplate, ArgumentsOfEveryKindTheCallersUse)
{
    DruString text;
    const CString name("LOG1");
    const DruString path("/data/a.log");
    const std::string member = "m";
    // The value is above the largest int, so it would come out negative if the template passed it
    // on as a signed int.
    const unsigned number = 4000000000u;
    const short small = -3;
    // 2.25 is exact in binary and lies halfway, so %.1f rounds it to the even digit and gives 2.2.
    EXPECT_TRUE(text.Format("%s %s %s %s %d %u %d %.1f %c", name, path, member, "lit", 12, number, small, 2.25f, 'z'));
    EXPECT_EQ(text, "LOG1 /data/a.log m lit 12 4000000000 -3 2.2 z");
    EXPECT_TRUE(m_traces.empty());
}

TEST_F(FormatTemplate, NumbersNeverPassForTexts)
{
    enum Cause { kFirst = 11 };
    DruString text;
    // In a C variable argument list the 5 would be taken for a pointer; here the kind of the
    // argument is checked and the conversion stays.
    EXPECT_FALSE(text.Format("%s", 5));
    EXPECT_EQ(text, "%s");
    EXPECT_FALSE(text.Format("%s", 'c'));
    EXPECT_FALSE(text.Format("%s", 1.0));
    // An unscoped enum value counts as a whole number, so %d takes it.
    EXPECT_TRUE(text.Format("%d", kFirst));
    EXPECT_EQ(text, "11");
}

TEST_F(FormatTemplate, FormatMayBeTheTargetItself)
{
    DruString text("Value %s of %d, %s");
    // The target is also the format, and the result is longer than it. The format must therefore
    // stay readable until the result is complete.
    EXPECT_TRUE(text.Format(text, "x", 3, CString("a much longer text than the format was")));
    EXPECT_EQ(text, "Value x of 3, a much longer text than the format was");
}

TEST_F(FormatTemplate, MismatchIsReportedOnceAndNamesTheConversion)
{
    DruString text;
    // Three conversions go without an argument, yet one report covers them all.
    EXPECT_FALSE(text.Format("%s %s %s"));
    EXPECT_EQ(text, "%s %s %s");
    ASSERT_EQ(m_traces.size(), 1u);
    EXPECT_NE(m_traces[0].find("\"%s\""), std::string::npos);

    // Emptied so that the count below covers only the next call.
    m_traces.clear();
    // The 1 is used and the 2 and 3 are left over, which gives the two arguments named in the
    // report.
    EXPECT_FALSE(text.Format("%d", 1, 2, 3));
    EXPECT_EQ(text, "1");
    ASSERT_EQ(m_traces.size(), 1u);
    EXPECT_NE(m_traces[0].find("2 argument(s) not used"), std::string::npos);
}

TEST_F(FormatTemplate, LongResults)
{
    const std::string big(20000, 'q');
    DruString text;
    EXPECT_TRUE(text.Format("<%s|%300d>", big, 1));
    // 20000 letters, a number padded to 300 places and the three characters <, | and > around
    // them. The check of the last two characters shows that the end was not cut off.
    EXPECT_EQ(text.GetLength(), 20000 + 300 + 3);
    EXPECT_EQ(text.Right(2), "1>");
}
