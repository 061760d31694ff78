// The backup wizard's last choices of an instance, kept in the state folder
// by the console's backup command: what no option gives comes from them,
// what an option (or the default of --mode and --script) gives holds
// whatever they say, and a file that cannot be trusted is passed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "console/backup_choices_file.h"
#include "console/console.h"
#include "support/demo_session.h"
#include "support/tempdir.h"
#include "tov/tovutility.h"

namespace fs = std::filesystem;

namespace {

// What one run of the console gave. The trace is apart from the output because a file that is
// passed over is told there and not to the person at the console.
struct Ran {
    int status;
    std::string out; // standard output and error together
    std::string trace;
};

// Runs the console inside the test process, with a home folder that each test picks. The runs of a
// test share one demo instance, so a home used again brings the choices of the run before, and a
// new home brings none. That difference is what the tests compare.
class Remembered : public testing::Test {
protected:
    // The console run in this process on the demo instance, its home a
    // folder of the test's own: the default script is written there, and
    // the choices are kept in <home>/state.
    Ran Console(const std::vector<std::string>& words, const fs::path& home, const std::string& typed = "")
    {
        // Does nothing when the folder is already there, so a home can be used for several runs in
        // a row.
        fs::create_directories(home / "sysman/scripts");
        // Lives until the method returns, so the whole run of the console lies within the changed
        // home.
        TovHomeOverride inHome(home.string());
        std::string trace;
        // The sink writes into the local trace by reference, so it must not stay in place after
        // this method. The former one is kept to be put back.
        ZunTraceSink previous = ZunSetTraceSink([&trace](std::string_view text) { trace += text; });
        std::istringstream in(typed);
        std::ostringstream out;
        // The console gets a block of its own so that it is destroyed while the sink still
        // listens. It is written ::Console because the plain name is this method, and it takes out
        // twice, for its output and for its errors.
        int status = 0;
        {
            ::Console console(in, out, out, false);
            // The instance comes first, then the words of the command. With no words the console
            // prompts and reads its commands from typed.
            std::vector<std::string> line = {"--instance", demo.instance()->Folder()};
            line.insert(line.end(), words.begin(), words.end());
            status = console.Run(line);
        }
        ZunSetTraceSink(std::move(previous));
        return {status, out.str(), trace};
    }
    // Takes the words by value, since it puts the command's name in front of them.
    Ran Backup(std::vector<std::string> words, const fs::path& home)
    {
        words.insert(words.begin(), "backup");
        return Console(words, home);
    }
    std::string Path(const std::string& name) const { return (folder / name).string(); }
    static std::string DefaultScript(const fs::path& home) { return (home / "sysman/scripts/zkxback.bdf").string(); }
    // The instance's file of kept choices while home is the console's.
    std::string ChoicesFile(const fs::path& home)
    {
        // The path depends on the home in force, so it is asked for under the same home as the
        // console's run.
        TovHomeOverride inHome(home.string());
        return BackupChoicesFile::PathFor(*demo.instance());
    }

    DemoInstance demo;
    TempDir folder;
};

TEST_F(Remembered, TheOptionsWriteTheScriptTheyWroteBeforeWhateverTheInstanceRemembers)
{
    // Each case names its tablespaces and its destination, so nothing is left for the remembered
    // choices to fill in. Two of them leave out --mode, and all leave out --script, whose defaults
    // must hold as well.
    const std::vector<std::vector<std::string>> cases = {
        {"--tablespace", "USERS", "--directory", Path("d")},
        {"--mode", "up-offline", "--tablespace", "TOOLS", "--tablespace", "USERS", "--tape", Path("t")},
        {"--mode", "up-offline", "--all-tablespaces", "--directory", Path("d")},
        {"--tablespace", "INDX", "--command", "cp %s " + Path("d")},
    };
    int run = 0;
    for (const std::vector<std::string>& words : cases) {
        // Every case has at least four words, so these positions are there.
        SCOPED_TRACE(words[1] + " " + words[2] + " " + words[3]);
        // Each case gets two homes of its own, because a backup that succeeds leaves its choices
        // in the home it ran in. Used twice, a fresh home would no longer be fresh.
        const fs::path fresh = folder / ("fresh" + std::to_string(++run));
        const fs::path primed = folder / ("primed" + std::to_string(run));
        // Every choice other than the command's, the script file's too.
        ASSERT_EQ(Backup({"--mode", "down", "--tablespace", "SYSTEM", "--tablespace", "INDX", "--command",
                          "cp %s " + Path("elsewhere"), "--script", Path("other.bdf"), "--replace", "yes"},
                         primed)
                      .status,
                  0);
        // Read after the priming backup and before the two that are compared. The priming run
        // writes this file anew in each pass, which is why it says --replace yes.
        const std::string other = ReadFileBytes(Path("other.bdf"));
        const Ran before = Backup(words, fresh);
        const Ran now = Backup(words, primed);
        ASSERT_EQ(before.status, 0) << before.out;
        ASSERT_EQ(now.status, 0) << now.out;
        // The scripts can be equal byte for byte because their destinations lie in the test's
        // folder, outside both homes.
        EXPECT_EQ(ReadFileBytes(DefaultScript(primed)), ReadFileBytes(DefaultScript(fresh)))
            << "neither the remembered mode, tablespaces, destination nor script file counts";
        // Only the part before the script's path is compared, as that path contains the home and
        // so differs. A note about choices made before would stand in this part and make the texts
        // unequal.
        EXPECT_EQ(now.out.substr(0, now.out.find("Backup script:")),
                  before.out.substr(0, before.out.find("Backup script:")));
        EXPECT_EQ(ReadFileBytes(Path("other.bdf")), other) << "the remembered script file is left alone";
    }
}

TEST_F(Remembered, WhatNoOptionGivesComesFromTheLastBackupAndIsSaid)
{
    const fs::path home = folder / "home";
    ASSERT_EQ(
        Backup({"--tablespace", "TOOLS", "--tablespace", "USERS", "--tape", Path("t"), "--script", Path("1.bdf")}, home)
            .status,
        0);
    // Only the script file is given, so the tablespaces and the tape have to come from the backup
    // before.
    const Ran again = Backup({"--script", Path("2.bdf")}, home);
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find("Tablespaces as chosen before: TOOLS USERS\n"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find("Destination as chosen before: " + Path("t") + "\n"), std::string::npos) << again.out;
    // The two scripts are equal although one was made from options and the other from memory.
    EXPECT_EQ(ReadFileBytes(Path("2.bdf")), ReadFileBytes(Path("1.bdf")));

    // Named tablespaces replace the remembered ones; the destination stays.
    ASSERT_EQ(Backup({"--tablespace", "INDX", "--script", Path("3.bdf")}, home).status, 0);
    // Names nothing but the file again. It has to find INDX from the third backup, not TOOLS and
    // USERS from the first.
    const Ran indx = Backup({"--script", Path("4.bdf")}, home);
    EXPECT_NE(indx.out.find("Tablespaces as chosen before: INDX\n"), std::string::npos) << indx.out;
    EXPECT_EQ(ReadFileBytes(Path("4.bdf")), ReadFileBytes(Path("3.bdf")));
    // INDX is in the script and TOOLS is not: the named tablespaces took the place of the
    // remembered ones and were not added to them.
    EXPECT_NE(ReadFileBytes(Path("3.bdf")).find("{INDX}"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(Path("3.bdf")).find("TOOLS"), std::string::npos);
}

TEST_F(Remembered, AtThePromptEachBackupStartsFromTheOneBeforeThoughNothingCanBeKept)
{
    const fs::path home = folder / "home";
    fs::create_directories(home);
    // A plain file under the name of the state folder makes it impossible to create anything below
    // it, so keeping the choices is bound to fail.
    WriteFileBytes(home / "state", "a file where the state folder should be");
    // Both backups are typed into one run. With nothing on disk, the second can learn of the first
    // only from the memory of the same console.
    const Ran prompt = Console({}, home,
                               "backup --tablespace USERS --directory " + Path("d") + " --script " + Path("1.bdf") +
                                   "\nbackup --script " + Path("2.bdf") + "\n");
    EXPECT_EQ(prompt.status, 0) << prompt.out;
    EXPECT_EQ(ReadFileBytes(Path("2.bdf")), ReadFileBytes(Path("1.bdf")));
    EXPECT_NE(prompt.trace.find("The backup choices cannot be kept"), std::string::npos) << prompt.trace;
    EXPECT_NE(prompt.trace.find("They hold for this run only."), std::string::npos) << prompt.trace;
}

TEST_F(Remembered, AFileThatCannotBeTrustedIsPassedOverWithATrace)
{
    const fs::path home = folder / "home";
    ASSERT_EQ(Backup({"--tablespace", "USERS", "--directory", Path("d"), "--script", Path("1.bdf")}, home).status, 0);
    const std::string file = ChoicesFile(home);
    // The bytes of a good file serve as the pattern for the damaged ones.
    const std::string kept = ReadFileBytes(file);
    ASSERT_NE(kept.find("tablespace=USERS\n"), std::string::npos) << kept;
    // An empty file, a few bytes that are not text, a file cut short with a wrong value at its
    // end, and a whole file with one unknown key added. The last shows that a single bad line
    // discards all the choices, the good ones before it too.
    for (const std::string& damaged :
         {std::string(),
          std::string("\x7f"
                      "ELF\x02\x01"),
          kept.substr(0, kept.find("database")) + "database=sideways\n", kept + "colour=blue\n"}) {
        SCOPED_TRACE(damaged);
        // Written again in each pass, so every case starts from its own damage.
        WriteFileBytes(file, damaged);
        const Ran run = Backup({"--script", Path("2.bdf")}, home);
        // Were any part of the file used, USERS would be chosen and the backup would succeed.
        EXPECT_EQ(run.status, 1) << "nothing remembered: no tablespace is chosen";
        EXPECT_NE(run.trace.find("The remembered backup choices in " + file + " are passed over ("), std::string::npos)
            << run.trace;
        EXPECT_NE(run.trace.find("the wizard starts afresh"), std::string::npos) << run.trace;
    }
    // A tablespace the instance no longer has is not chosen again.
    std::string gone = kept;
    // 17 is the length of the line tablespace=USERS with its line end. The line is replaced by
    // two, with the unknown name first.
    gone.replace(gone.find("tablespace=USERS\n"), 17, "tablespace=GONE\ntablespace=USERS\n");
    WriteFileBytes(file, gone);
    const Ran run = Backup({"--script", Path("3.bdf")}, home);
    // Unlike a damaged line, a name that no longer exists costs only itself: USERS is still chosen
    // and the backup goes through.
    EXPECT_EQ(run.status, 0) << run.out << run.trace;
    EXPECT_NE(run.out.find("Tablespaces as chosen before: USERS\n"), std::string::npos) << run.out;
}

TEST(BackupChoicesText, EveryValueReadsBackAsWrittenAndADamagedTextSaysWhere)
{
    TempDir folder;
    const std::string instance = folder.str();
    // Values picked to be hard to write on one line: an equals sign, a backslash, a line break, a
    // tab, a control character, and a carriage return at the very end. The tape device and the
    // directory are filled in though the destination is a command, as they are to be kept too.
    SorvBackupChoices odd;
    odd.databaseUp = false;
    odd.tablespacesOnline = false;
    odd.tablespaces = {"A=B", "back\\slash", "line\nbreak", "tab\tand\x01"};
    odd.destination = SorvBackupChoices::Destination::Command;
    odd.tapeDevice = "/dev/st0";
    odd.directory = "C:\\x";
    odd.command = "cp %s \"/with space\"\r";
    odd.scriptFile = "/s.bdf";
    std::string problem;
    const std::string text = BackupChoicesFile::Format(instance, odd);
    // The first line, instance, database, tablespaces and destination make five, the four
    // tablespace lines nine, and the tape device, directory, command and script file thirteen. The
    // line break inside a name would make it fourteen if it were written as it is.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13) << "one line a value: " << text;
    EXPECT_EQ(BackupChoicesFile::Parse(text, instance, problem), odd) << problem;
    // The instance's folder is compared as a place, so /./ at its end makes no difference.
    EXPECT_EQ(BackupChoicesFile::Parse(text, instance + "/./", problem), odd) << "another spelling of the folder";

    const std::string head = "SORV backup choices 1\ninstance=" + instance + "\n";
    const std::string rest = "database=up\ntablespaces=online\ndestination=tape\n";
    struct Case {
        std::string text;
        const char* problem;
    };
    // A key that is missing is known only once the text has ended, so that message has no line
    // number. The text with another number in its first line is refused there, before its other
    // lines matter. A set of choices is good for one instance only, so a text that names another
    // folder is refused as well.
    const Case cases[] = {
        {"", "line 1 is not \"SORV backup choices 1\""},
        {"SORV backup choices 2\n" + rest, "line 1 is not"},
        {head + "database=sideways\n", "line 3: database is up or down, not sideways"},
        {head + rest + "destination=cloud\n", "line 6: destination is given twice"},
        {head + "destination=cloud\n", "line 3: destination is tape, directory or command, not cloud"},
        {head + rest + "tablespace=A\\q\n", "line 6: a backslash that is not \\xHH"},
        {head + rest + "colour=blue\n", "line 6: no choice is called colour"},
        {head + rest + "no equals sign\n", "line 6: no key=value"},
        {head + "tablespaces=online\ndestination=tape\n", "the file has no database line"},
        {"SORV backup choices 1\ninstance=/another\n" + rest,
         "line 2: the choices are those of the instance in /another"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Emptied first, so that a message left by the case before cannot pass for this one's.
        problem.clear();
        EXPECT_FALSE(BackupChoicesFile::Parse(c.text, instance, problem).has_value());
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

} // namespace
