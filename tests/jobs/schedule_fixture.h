#pragma once
// The console program as shipped, on a demo instance, in a home of its
// own (so that its history holds this test's runs only), with stand-ins
// for systemctl, loginctl and crontab first on PATH: each records its
// words, one call a line, in calls; a word listed in the file fail makes
// the call that holds it fail. The user's unit folder is a folder of the
// test's. systemd-analyze is the real one, where installed.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/jobs/job_fixture.h"

class ScheduleTest : public JobTest {
protected:
    ScheduleTest();
    ~ScheduleTest() override;

    // Runs sorvcon --instance INSTANCE words...; its status, its output in Said().
    int Console(const std::vector<std::string>& words);
    const std::string& Said() const { return m_said; }

    // The stand-ins' calls since the last look, and forgets them.
    std::vector<std::string> Calls();
    // Makes every call holding one of these words fail (none: all succeed).
    void FailCallsWith(const std::vector<std::string>& words);

    std::filesystem::path UnitFolder() const { return Work() / "config" / "systemd" / "user"; }
    std::filesystem::path Crontab() const { return Work() / "standin" / "crontab"; }
    std::filesystem::path Home() const { return Work() / "home"; }
    // The files of the user's unit folder, by name.
    std::vector<std::string> UnitFiles() const;

    // A backup script to a folder, in a folder whose name has blanks,
    // quotes, '%', '$', a backslash and letters beyond ASCII.
    std::string OddScript(const std::string& destination);

    static std::string UserName();

private:
    std::string m_buildHome;
    std::string m_path;
    std::string m_said;
};
