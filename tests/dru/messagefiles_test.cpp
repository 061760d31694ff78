// Message files in a home of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dru/drustring.h"
#include "dru/messagefiles.h"
#include "support/tempdir.h"
#include "tov/tovutility.h"

namespace {

// Points ZUNDER_HOME at a temporary folder and captures the trace; both
// are put back afterwards, and the cache forgotten either way.
class TempHome : public testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before UseHome overwrites the variable. An unset variable leaves
        // m_savedHome empty, which differs from one set to an empty text and lets TearDown unset
        // it again.
        if (const char* value = std::getenv("ZUNDER_HOME"))
            m_savedHome = value;
        UseHome(m_home);
        m_previousSink = ZunSetTraceSink([this](std::string_view text) { m_traces.emplace_back(text); });
    }
    void TearDown() override
    {
        // The sink writes into m_traces, so it must be gone before the fixture is.
        ZunSetTraceSink(std::move(m_previousSink));
        if (m_savedHome)
            ::setenv("ZUNDER_HOME", m_savedHome->c_str(), 1);
        else
            ::unsetenv("ZUNDER_HOME");
        DruMessageFiles::Reset();
    }

    // Changes only the variable and leaves the cache alone, so that a test can see whether the
    // loader notices the new home by itself.
    static void UseHome(const TempDir& home) { ::setenv("ZUNDER_HOME", home.str().c_str(), 1); }

    // Writes the file as HOME/msg/FACILITY.msg and returns its path for comparison with reports.
    // The tests give the facility in lower case, the form the loader looks for. Messages already
    // cached are not touched.
    static std::string WriteMessages(const TempDir& home, const std::string& facility, const std::string& bytes)
    {
        std::filesystem::create_directories(home / "msg");
        const std::filesystem::path path = home / ("msg/" + facility + ".msg");
        WriteFileBytes(path, bytes);
        return path.string();
    }

    // The result of LoadMessage is dropped on purpose: after a failure the text holds the
    // explanation, so a comparison fails and shows why.
    static DruString Load(unsigned number, const char* facility = "QRB")
    {
        DruString text;
        text.LoadMessage(number, facility, 0);
        return text;
    }

    TempDir m_home;
    std::vector<std::string> m_traces;

private:
    std::optional<std::string> m_savedHome;
    ZunTraceSink m_previousSink;
};

bool Contains(const CString& text, const std::string& part) { return text.Find(part.c_str()) != -1; }

} // namespace

TEST_F(TempHome, MissingFileNamesFacilityNumberAndFile)
{
    // No file has been written, so the home has not even a msg folder. The facility is asked for
    // in capitals, and the file is named in lower case.
    DruString text;
    EXPECT_FALSE(text.LoadMessage(3009, "QRB", 0));
    EXPECT_TRUE(Contains(text, "3009")) << text.str();
    EXPECT_TRUE(Contains(text, "QRB"));
    EXPECT_TRUE(Contains(text, "the file " + m_home.str() + "/msg/qrb.msg does not exist"));
    EXPECT_TRUE(Contains(text, "Check the message files"));
}

TEST_F(TempHome, MissingNumberNamesFacilityNumberAndFile)
{
    const std::string path = WriteMessages(m_home, "qrx", "1 one\n");
    DruString text;
    EXPECT_FALSE(text.LoadMessage(1203, "QRX", 0));
    EXPECT_TRUE(Contains(text, "1203")) << text.str();
    EXPECT_TRUE(Contains(text, "QRX"));
    EXPECT_TRUE(Contains(text, "number 1203 is not in " + path));
    // The failed lookup does not spoil the file: another number in it can still be loaded.
    EXPECT_TRUE(text.LoadMessage(1, "QRX", 0));
    EXPECT_EQ(text, "one");
}

TEST_F(TempHome, LinesEscapesAndFacilityCase)
{
    WriteMessages(m_home, "qrb",
                  "# comment 5 not a message\n"
                  "\n"
                  "   \t\n"
                  "10 plain text\n"
                  "11 a\\nb\\tc\\\\d \\q end\\\n"
                  "12\ttab separated, blanks at the end   \n"
                  "13 CR LF line\r\n"
                  "  14 indented\n"
                  "15 # not a comment\n"
                  "16 100% sure\n"
                  "17 last line without newline");
    // Known escapes are decoded, while \q and the backslash at the end stay as written. Blanks and
    // a carriage return at the end of a line are cut off. A # opens a comment only at the start of
    // a line, so message 15 keeps its own.
    const struct {
        unsigned number;
        const char* expected;
    } cases[] = {
        {10, "plain text"},
        {11, "a\nb\tc\\d \\q end\\"},
        {12, "tab separated, blanks at the end"},
        {13, "CR LF line"},
        {14, "indented"},
        {15, "# not a comment"},
        {16, "100% sure"},
        {17, "last line without newline"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Load(c.number), c.expected) << c.number;
    EXPECT_EQ(Load(10, "qrb"), "plain text");
    // The number 5 occurs only inside the comment line, so it must not be found as a message.
    EXPECT_FALSE(Contains(Load(5), "comment"));
    // Nothing above is malformed, and asking for the absent number 5 is not traced either.
    EXPECT_TRUE(m_traces.empty());
}

TEST_F(TempHome, MalformedLineIsSkippedAndReportedOnce)
{
    const std::string path =
        WriteMessages(m_home, "qrb", "1 fine\nno number here\n12abc glued\n99999999999 too big\n2 still read\n3\n");
    EXPECT_EQ(Load(1), "fine");
    EXPECT_EQ(Load(2), "still read");
    EXPECT_EQ(Load(1), "fine"); // read from the cache, not reported again

    ASSERT_EQ(m_traces.size(), 3u);
    EXPECT_TRUE(m_traces[0].find(path) != std::string::npos && m_traces[0].find("line 2") != std::string::npos)
        << m_traces[0];
    EXPECT_NE(m_traces[1].find("line 3"), std::string::npos);
    EXPECT_NE(m_traces[2].find("line 4"), std::string::npos);

    // A number without text is no message: the text never comes back empty.
    DruString empty;
    EXPECT_FALSE(empty.LoadMessage(3, "QRB", 0));
    EXPECT_TRUE(Contains(empty, "3 of facility QRB"));
}

TEST_F(TempHome, ChangedHomeIsHonouredAndResetRereads)
{
    WriteMessages(m_home, "qrb", "1 first home\n");
    EXPECT_EQ(Load(1), "first home");

    // Both homes hold a message 1 with different texts, so each text tells which file was read.
    TempDir other;
    WriteMessages(other, "qrb", "1 second home\n");
    UseHome(other);
    EXPECT_EQ(Load(1), "second home"); // no Reset needed for another home

    // The file changes but the home does not, so the cached text is still expected until Reset.
    WriteMessages(other, "qrb", "1 edited\n");
    EXPECT_EQ(Load(1), "second home"); // cached until Reset
    DruMessageFiles::Reset();
    EXPECT_EQ(Load(1), "edited");

    UseHome(m_home);
    EXPECT_EQ(Load(1), "first home");
}

TEST_F(TempHome, UnknownFacility)
{
    DruString text;
    // The facility is given in small letters and shown in capitals.
    EXPECT_FALSE(text.LoadMessage(1, "zzz", 0));
    EXPECT_TRUE(Contains(text, "facility ZZZ"));
    // A null facility is refused like an unknown one, and the text still says something.
    EXPECT_FALSE(text.LoadMessage(1, nullptr, 0));
    EXPECT_FALSE(text.IsEmpty());
}
