/*
 * Checks that trace text reaches whichever sink is installed, fully formatted and uncut, and that
 * sinks can be swapped and put back. The fixture installs a sink that collects into m_lines before
 * each of its tests and restores the earlier one afterwards. The last test swaps sinks by hand,
 * since the swapping itself is what it checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tov/tovutility.h"

namespace {

// Sends the trace into a list for the length of a test.
class TraceCapture : public testing::Test {
protected:
    void SetUp() override
    {
        // The sink holds this, so it must not stay installed once the fixture is gone; TearDown
        // takes it out again.
        m_previous = ZunSetTraceSink([this](std::string_view text) { m_lines.emplace_back(text); });
    }
    void TearDown() override { ZunSetTraceSink(std::move(m_previous)); }

    std::vector<std::string> m_lines;

private:
    ZunTraceSink m_previous;
};

} // namespace

TEST_F(TraceCapture, SinkGetsTheExpandedText)
{
    ZunTrace("%s has %d members\n", "group 3", 2);
    const std::string longText(10000, 'x'); // longer than any fixed buffer would be
    ZunTrace("[%s]", longText.c_str());
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_EQ(m_lines[0], "group 3 has 2 members\n");
    EXPECT_EQ(m_lines[1], "[" + longText + "]");
}

TEST_F(TraceCapture, AssertReportNamesSourceAndLine)
{
    ZunAssertFailedLine("redolog/sorvrg.cpp", 417);
    // Without a source name the report must still come, with its line number.
    ZunAssertFailedLine(nullptr, 9);
    ASSERT_EQ(m_lines.size(), 2u);
    EXPECT_NE(m_lines[0].find("redolog/sorvrg.cpp"), std::string::npos);
    EXPECT_NE(m_lines[0].find("417"), std::string::npos);
    EXPECT_NE(m_lines[1].find("9"), std::string::npos);
}

TEST(TraceSink, InstallReturnsThePreviousAndEmptyRestoresStandardError)
{
    std::vector<std::string> first, second;
    const ZunTraceSink original = ZunSetTraceSink([&](std::string_view text) { first.emplace_back(text); });
    ZunTrace("one");
    ZunTraceSink previous = ZunSetTraceSink([&](std::string_view text) { second.emplace_back(text); });
    ZunTrace("two");
    // The second install returned the first sink, so "three" joins "one" in the first list.
    ZunSetTraceSink(std::move(previous)); // back to the first sink
    ZunTrace("three");
    EXPECT_EQ(first, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(second, (std::vector<std::string>{"two"}));

    ZunSetTraceSink({});
    testing::internal::CaptureStderr();
    ZunTrace("to stderr %d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "to stderr 5");
    EXPECT_EQ(first.size(), 2u);
    ZunSetTraceSink(original);
}
