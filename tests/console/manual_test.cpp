// The manual page is where a person looks a command up: every command the
// console's help lists has its entry there, with each option its usage names.

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "console/console_fixture.h"

namespace {

std::string ReadManual()
{
    std::ifstream in(SORVCON_MANUAL);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual writes a hyphen as "\-" and a name in bold as \fBname\fR or ".B name".
std::string InManual(const std::string& word)
{
    std::string written;
    for (const char ch : word)
        written += ch == '-' ? std::string("\\-") : std::string(1, ch);
    return written;
}

bool NamesInBold(const std::string& manual, const std::string& word)
{
    const std::string written = InManual(word);
    return manual.find("\\fB" + written + "\\fR") != std::string::npos ||
           manual.find(".B " + written + "\n") != std::string::npos ||
           manual.find(".BR " + written + " ") != std::string::npos ||
           manual.find(".B " + written + " ") != std::string::npos;
}

class ManualTest : public ConsoleTest {};

} // namespace

TEST_F(ManualTest, EveryCommandOfTheHelpIsInTheManualWithItsOptions)
{
    const std::string manual = ReadManual();
    ASSERT_FALSE(manual.empty()) << SORVCON_MANUAL;
    const Outcome help = Shell("'" SORVCON "' help 2>&1");
    ASSERT_EQ(help.status, 0) << help.output;

    // "  name [options]" introduces a command; its summary follows, indented further.
    const std::regex commandLine(R"(^  ([a-z][a-z-]*)(.*)$)");
    const std::regex option(R"(--[a-z][a-z-]*)");
    std::istringstream lines(help.output);
    std::set<std::string> commands;
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (!std::regex_match(line, found, commandLine))
            continue;
        const std::string command = found[1];
        commands.insert(command);
        EXPECT_TRUE(NamesInBold(manual, command)) << "the manual has no entry for " << command;
        const std::string usage = found[2];
        for (std::sregex_iterator it(usage.begin(), usage.end(), option), end; it != end; ++it)
            EXPECT_NE(manual.find(InManual(it->str())), std::string::npos)
                << "the manual does not name " << it->str() << " of " << command;
    }
    EXPECT_GE(commands.size(), 10u) << "the help's command list was not read:\n" << help.output;
}
