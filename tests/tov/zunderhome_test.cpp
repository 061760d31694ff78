/*
 * Checks how the writable home, the data home and the state folder follow from environment
 * variables, the program's own place and scoped overrides. An override acts from its construction
 * to the end of its block, so the checks inside and after each block show it taking hold and
 * letting go. The fixture guards ZUNDER_HOME alone; HOME and XDG_STATE_HOME are set without being
 * put back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tov/tovutility.h"

namespace {

// Changes ZUNDER_HOME for one test and puts the old value back.
class ZunderHome : public testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string at once, since a later setenv may invalidate the pointer getenv
        // returned.
        if (const char* value = std::getenv("ZUNDER_HOME"))
            m_saved = value;
    }
    void TearDown() override
    {
        if (m_saved)
            ::setenv("ZUNDER_HOME", m_saved->c_str(), 1);
        else
            ::unsetenv("ZUNDER_HOME");
    }

    // <home>/bin/<program> gives <home>; the test program lives one folder
    // below the build tree in the same way.
    static std::string ProgramHome()
    {
        // canonical follows the link to the real program file; the first parent_path drops its
        // name and the second its folder, so /build/tests/prog gives /build.
        return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path().string();
    }

private:
    // No value means the variable was unset, which TearDown restores by unsetting it; one set to
    // "" is kept as an empty string and set again.
    std::optional<std::string> m_saved;
};

} // namespace

TEST_F(ZunderHome, TakesTheEnvironmentWithoutTrailingSlashes)
{
    struct Case {
        const char* value;
        const char* expected;
    };
    // A lone "/" has to survive the trimming, or the root would turn into an empty path.
    for (const Case c :
         {Case{"/opt/console", "/opt/console"}, Case{"/opt/console/", "/opt/console"},
          Case{"/opt/console///", "/opt/console"}, Case{"/", "/"}, Case{"relative/home", "relative/home"}}) {
        ::setenv("ZUNDER_HOME", c.value, 1);
        EXPECT_EQ(TovUtility::GetZunderHome(), c.expected) << c.value;
    }
}

TEST_F(ZunderHome, EmptyOrUnsetFallsBackToTheProgramsHome)
{
    ::setenv("ZUNDER_HOME", "", 1);
    EXPECT_EQ(TovUtility::GetZunderHome(), CString(ProgramHome()));
    ::unsetenv("ZUNDER_HOME");
    EXPECT_EQ(TovUtility::GetZunderHome(), CString(ProgramHome()));
}

TEST_F(ZunderHome, AnOverrideMovesTheWritableHomeOnlyAndEndsWithItsScope)
{
    ::setenv("ZUNDER_HOME", "/opt/console", 1);
    {
        TovHomeOverride scratch("/tmp/scratch/home");
        EXPECT_EQ(TovUtility::GetZunderHome(), "/tmp/scratch/home");
        EXPECT_EQ(TovUtility::GetZunderDataHome(), "/opt/console") << "messages and templates are read as before";
    }
    EXPECT_EQ(TovUtility::GetZunderHome(), "/opt/console");
}

// Each test runs in a process of its own: the variables it sets go with it.
TEST(StateFolder, FollowsXdgStateHomeThenTheUsersFolderAndEveryOverride)
{
    ::setenv("HOME", "/home/me", 1);
    struct Case {
        const char* xdg; // null: unset
        const char* expected;
    };
    // A relative XDG_STATE_HOME counts as unset, so both fall back to .local/state under HOME.
    for (const Case c : {Case{"/var/state/", "/var/state/sorv"}, Case{"/var/state", "/var/state/sorv"},
                         Case{"relative", "/home/me/.local/state/sorv"}, Case{nullptr, "/home/me/.local/state/sorv"}}) {
        if (c.xdg)
            ::setenv("XDG_STATE_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_STATE_HOME");
        EXPECT_EQ(TovUtility::GetStateFolder(), c.expected) << (c.xdg ? c.xdg : "unset");
    }
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    {
        // Wins over the XDG_STATE_HOME set just above, and its folder is plain "state", without
        // "sorv".
        TovHomeOverride scratchHome("/tmp/scratch/home");
        EXPECT_EQ(TovUtility::GetStateFolder(), "/tmp/scratch/home/state") << "a scratch home remembers in itself";
        {
            TovStateOverride scratchState("/tmp/scratch/state");
            EXPECT_EQ(TovUtility::GetStateFolder(), "/tmp/scratch/state");
        }
        EXPECT_EQ(TovUtility::GetStateFolder(), "/tmp/scratch/home/state");
    }
    EXPECT_EQ(TovUtility::GetStateFolder(), "/var/state/sorv");
}
