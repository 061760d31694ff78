// The backup script as the wizard writes it: its ten lines byte for byte,
// read back with the real Tcl library, and a write that fails for real.

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "backup/backup_fixture.h"
#include "bdf/backupdefinition.h"
#include "support/childprocess.h"

namespace {

using Mode = WizardChoices::Mode;
using Names = std::vector<std::string>;
namespace fs = std::filesystem;

// Runs the wizard up to Finish and checks the file it leaves, or that a refusal leaves everything
// as it was. A typical test fills in WizardChoices, walks to the last page, presses Finish, then
// compares the bytes and has ReadBackupScript parse them. Message 6000 goes with a written script,
// 3006 with one that cannot be opened or replaced, 3007 with a write that fails midway. Process
// limits are set in a child, which reports by a returned text that is empty for success. The
// desktop, tablespace and scripts folder last for a whole test, so loops reopen the wizard for
// each case.
class ScriptTest : public BackupTest {
protected:
    // Runs body in a child process (so that a limit set there binds only
    // there) and gives what it reported: empty for success.
    static std::string InChild(const std::function<std::string()>& body) { return RunInChild(body); }

    // Presses Finish (saying Yes to replacing the file when it exists) and
    // expects the wizard to stay with message last; a text for the parent.
    std::string FinishRefusedWith(unsigned message, const std::string& path)
    {
        // With an error code, exists gives false for a loop of links where the plain overload
        // would throw. The answers are used in order: an existing file brings the question about
        // replacing it first, then the refusal, while a name that leads nowhere brings the refusal
        // alone.
        std::error_code unreadable; // a loop of links exists for nobody
        const bool closed =
            Finish(fs::exists(path, unreadable) ? std::vector<int>{IDYES, IDOK} : std::vector<int>{IDOK});
        const Names shown = MessagesShown();
        // Problems are returned as text and not reported with EXPECT, because a failure recorded
        // in a child process would not reach the parent's test result.
        if (closed)
            return "the wizard closed";
        // The empty case is tested first, since back() on an empty vector is undefined. Only the
        // last message counts, as the question about replacing may come before it.
        if (shown.empty() || shown.back() != Message(message))
            return "shown last: " + (shown.empty() ? std::string("nothing") : shown.back());
        return {};
    }
};

TEST_F(ScriptTest, TheExampleScriptComesOutByteForByte)
{
    ASSERT_EQ(demo.instance()->Name(), "SALES");
    SetDatafiles("USERS", {"D:\\DATA\\USERS01.DBF", "D:\\DATA\\USERS02.DBF"});
    SetDatafiles("TOOLS", {"D:\\DATA\\TOOLS01.DBF"});
    WizardChoices choices = Choices({"USERS", "TOOLS"});
    choices.destination = "D:\\BACKUP";
    QueueRun(choices);
    ASSERT_EQ(tablespace.Backup(), 1);
    EXPECT_EQ(MessagesShown(), (Names{Message(6000)}));

    const std::string expected = "KX Wizard Backup Tcl Script Ver. 1.1\r\n"
                                 "SALES\r\n"
                                 "$QVS_USER/$QVS_PASSWORD@$QVS_SERVICE\r\n"
                                 "\"UP\"\r\n"
                                 "{\\\"ONLINE\\\"}\r\n"
                                 "{{ {USERS} {TOOLS} }}\r\n"
                                 "{{ {2} {1} }}\r\n"
                                 "{{ {D:\\DATA\\USERS01.DBF} {D:\\DATA\\USERS02.DBF} {D:\\DATA\\TOOLS01.DBF} }}\r\n"
                                 "{D:\\BACKUP}\r\n"
                                 "CopyFilesToDirectory\r\n";
    const std::string bytes = ReadFileBytes(*choices.script);
    EXPECT_EQ(bytes, expected);

    // Reading the bytes and rendering the result again must give the same bytes, so a change to
    // the writer or the reader alone shows up here.
    const BackupDefinition script = ReadBackupScript(bytes);
    EXPECT_TRUE(script.databaseUp);
    EXPECT_EQ(script.tablespaces, (Names{"USERS", "TOOLS"}));
    EXPECT_EQ(script.fileCounts, (std::vector<int>{2, 1}));
    EXPECT_EQ(script.datafiles, (Names{"D:\\DATA\\USERS01.DBF", "D:\\DATA\\USERS02.DBF", "D:\\DATA\\TOOLS01.DBF"}));
    EXPECT_EQ(script.destination, "D:\\BACKUP");
    EXPECT_EQ(script.procedure, CopyProcedure::ToDirectory);
    EXPECT_EQ(RenderBackupScript(script), bytes) << "the format lives in one place";
}

TEST_F(ScriptTest, TheOtherFormsOfTheModeAndDestinationLines)
{
    struct Case {
        const char* what;
        Mode mode;
        int destType;
        std::string destination;
        // The numbers count lines from one, so line4 is compared with lines[3] and line10 with
        // lines[9].
        std::string line4, line5, line9, line10;
    };
    const Case cases[] = {
        {"up, offline, to tape", Mode::UpOffline, 0, "/dev/st0", "\"UP\"", "{\\\"OFFLINE\\\"}", "{/dev/st0}",
         "CopyFilesToTape"},
        {"down, by a command", Mode::Down, 2, "copy %s E:\\SAVE", "\"DOWN\"", "{\\\"OFFLINE\\\"}",
         "{{{copy %s E:\\SAVE}}}", "CopyFilesUsingCommand"},
        {"a directory with blanks and backslashes", Mode::UpOnline, 1, "C:\\MY BACKUPS", "\"UP\"", "{\\\"ONLINE\\\"}",
         "{C:\\MY BACKUPS}", "CopyFilesToDirectory"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new name for each case, form1.bdf to form3.bdf, keeps the question about replacing a
        // file out of the run.
        WizardChoices choices = Choices({"USERS"}, "form" + std::to_string(++run) + ".bdf");
        choices.mode = c.mode;
        choices.destType = c.destType;
        choices.destination = c.destination;
        OpenFreshWizard();
        WalkToLastPage(choices);
        ASSERT_TRUE(Finish());
        const std::string bytes = ReadFileBytes(*choices.script);
        const std::vector<std::string> lines = ScriptLines(bytes);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[3], c.line4);
        EXPECT_EQ(lines[4], c.line5);
        EXPECT_EQ(lines[8], c.line9);
        EXPECT_EQ(lines[9], c.line10);
        // Line 9 gives the job system the destination as the finish step set it.
        const BackupDefinition script = ReadBackupScript(bytes);
        if (script.procedure != CopyProcedure::UsingCommand) {
            EXPECT_EQ(script.destination, tablespace.m_destination.str());
        }
    }
}

TEST_F(ScriptTest, ListsHoldOneElementPerTablespaceAndFile)
{
    AddTablespace("EMPTY", {});
    SetDatafiles("TOOLS", {"FILE"});
    struct Case {
        Names tablespaces;
        std::string line6, line7, line8;
    };
    const Case cases[] = {
        {{"TOOLS"}, "{{ {TOOLS} }}", "{{ {1} }}", "{{ {FILE} }}"},
        {{"EMPTY"}, "{{ {EMPTY} }}", "{{ {0} }}", "{{ }}"},
        {{"EMPTY", "TOOLS", "INDX"}, "{{ {EMPTY} {TOOLS} {INDX} }}", "{{ {0} {1} {3} }}", ""},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line6);
        WizardChoices choices = Choices(c.tablespaces, "list" + std::to_string(++run) + ".bdf");
        OpenFreshWizard();
        WalkToLastPage(choices);
        ASSERT_TRUE(Finish());
        const std::string bytes = ReadFileBytes(*choices.script);
        const std::vector<std::string> lines = ScriptLines(bytes);
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[5], c.line6);
        EXPECT_EQ(lines[6], c.line7);
        if (!c.line8.empty()) {
            EXPECT_EQ(lines[7], c.line8);
        }
        // The reader checks that the counts tell which files belong to which tablespace.
        EXPECT_EQ(ReadBackupScript(bytes).tablespaces, c.tablespaces);
    }
}

// A host may set a destination kind the pages do not offer: the finish step
// then keeps the destination and procedure as they are.
TEST_F(ScriptTest, AnEmptyDestinationAndProcedureStillGiveTenLines)
{
    WizardChoices choices = Choices({"USERS"});
    WalkToLastPage(choices);
    // Set after the walk, so that the choice made on the pages does not replace it. 3 is one past
    // the kinds that the pages offer.
    tablespace.m_destType = 3;
    ASSERT_TRUE(Finish());
    const std::string bytes = ReadFileBytes(*choices.script);
    const std::vector<std::string> lines = ScriptLines(bytes);
    ASSERT_EQ(lines.size(), 10u);
    // An empty destination is written as two quotes with backslashes inside braces. The empty
    // procedure still takes up its line, which keeps the count at ten.
    EXPECT_EQ(lines[8], "{\\\"\\\"}");
    EXPECT_EQ(lines[9], "");
    // Such a script names no procedure the job system has.
    try {
        // Reading has to throw; getting past this call is the failure. The error counts lines from
        // one, so 10 is the empty lines[9].
        ReadBackupScript(bytes);
        ADD_FAILURE() << "read";
    } catch (const BackupScriptError& e) {
        EXPECT_EQ(e.Line(), 10);
    }
}

TEST_F(ScriptTest, AnExistingScriptIsReplacedWholeAndKeepsItsPermissions)
{
    const std::string path = ScriptPath("kept.bdf");
    // At 4002 bytes the old file is far longer than a script of ten short lines, so a tail left by
    // overwriting in place would make the reader fail.
    WriteFileBytes(path, std::string(4000, 'x') + "\r\n");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = ScriptPath("link.bdf");
    fs::create_symlink(path, link);

    // Both names lead to the same file. The first pass replaces the long text, the second replaces
    // the script from the first pass by way of the link.
    for (const std::string& named : {path, link}) {
        SCOPED_TRACE(named);
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"});
        choices.script = named;
        OpenFreshWizard();
        WalkToLastPage(choices);
        ASSERT_TRUE(Finish({IDYES, IDOK}));
        const std::string bytes = ReadFileBytes(path);
        EXPECT_NO_THROW(ReadBackupScript(bytes)) << "only the ten new lines";
        // These bits are 0640. A script that is renamed into place is a new file, so the old
        // file's permissions have to be carried over to it.
        EXPECT_EQ(fs::status(path).permissions() & fs::perms::mask,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link still points to the script";
    }
    // The link and its target are all that may remain; a forgotten temporary file would appear in
    // this list.
    EXPECT_EQ(FilesIn(scripts.path()), (Names{"kept.bdf", "link.bdf"}));
}

TEST_F(ScriptTest, AScriptNamedAfterADeviceIsWrittenToTheDevice)
{
    const std::string link = ScriptPath("discard.bdf");
    // A device has to be opened and written to. Renaming a finished file over the link's target
    // would put a plain file in place of /dev/null.
    fs::create_symlink("/dev/null", link);
    WizardChoices choices = Choices({"USERS"});
    choices.script = link;
    WalkToLastPage(choices);
    // Taken before Finish, so that a temporary file made next to the device would show as a
    // difference.
    const Names devices = FilesIn("/dev");
    ASSERT_TRUE(Finish({IDYES, IDOK}));
    EXPECT_EQ(MessagesShown().back(), Message(6000));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(FilesIn(scripts.path()), (Names{"discard.bdf"}));
    EXPECT_EQ(FilesIn("/dev"), devices) << "nothing is left beside the device either";
}

TEST_F(ScriptTest, TheScriptIsInPlaceWhenItsMessageIsShown)
{
    const std::string path = ScriptPath("watched.bdf");
    std::string seen;
    // Runs at the moment the message appears and keeps what the file holds then. Equality with the
    // bytes read after the run shows that nothing was still being written; "(none)" tells a
    // missing file from an empty one.
    desktop.onMessage = [&](const CString&) { seen = fs::exists(path) ? ReadFileBytes(path) : "(none)"; };
    QueueRun(Choices({"USERS"}, "watched.bdf"));
    ASSERT_EQ(tablespace.Backup(), 1);
    EXPECT_EQ(MessagesShown(), (Names{Message(6000)}));
    EXPECT_EQ(seen, ReadFileBytes(path));
    EXPECT_NO_THROW(ReadBackupScript(seen));
}

TEST_F(ScriptTest, AFullFileSystemLeavesTheEarlierScriptAsItWas)
{
    const std::string path = ScriptPath("full.bdf");
    const std::string earlier = "the earlier script\r\n";
    WriteFileBytes(path, earlier);
    // Four tablespaces make the script longer than the 256 bytes allowed below, while the earlier
    // text has only 20.
    WizardChoices choices = Choices({"SYSTEM", "USERS", "TOOLS", "INDX"});
    choices.script = path;
    WalkToLastPage(choices);
    // Called for its effect: the text is read here in the parent, before the limit applies, and
    // the child compares against it.
    Message(3007);
    const std::string result = InChild([&] {
        // Room for the earlier script, not for the new one.
        const rlimit limit{256, 256};
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past the limit returns an error instead of ending the
        // process. The limit is set in the child because it would also bind the parent's later
        // writes.
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("no file size limit");
        Names whileShown;
        // The listing is taken anew at each message, so the one for 3007 replaces the one for the
        // question before it. It must already be free of the temporary file.
        desktop.onMessage = [&](const CString&) { whileShown = FilesIn(scripts.path()); };
        const std::string refused = FinishRefusedWith(3007, path);
        if (refused.empty() && whileShown != Names{"full.bdf"})
            return std::string("the temporary file was still there while 3007 was shown");
        return refused;
    });
    EXPECT_EQ(result, "");
    // The child shares the file system but not the memory, so the parent can check the files
    // itself after the child has ended.
    EXPECT_EQ(ReadFileBytes(path), earlier);
    EXPECT_EQ(FilesIn(scripts.path()), (Names{"full.bdf"})) << "no temporary file is left";
}

// The module runs in any host: in one that keeps the default action of
// SIGPIPE and SIGXFSZ, a write the system refuses with one of them must
// still come back as the failed write it is, not end the host.
TEST_F(ScriptTest, AWriteRefusedWithASignalFailsInAHostThatKeepsTheSignal)
{
    const std::string earlier = "the earlier script\r\n";
    struct Case {
        const char* what;
        std::string script;
        std::function<std::string()> inChild; // sets up the refusal; a text when it cannot
        Names left;                           // the script folder afterwards
    };
    const std::string pipe = ScriptPath("pipe.bdf");
    const std::string limited = ScriptPath("limited.bdf");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    WriteFileBytes(limited, earlier);
    // Started and joined only in the child's copy of this variable. The parent's copy never gets a
    // thread, so its destructor finds nothing joinable, which would otherwise end the program.
    std::thread reader;
    const Case cases[] = {
        {.what = "a pipe whose reader leaves while the script is written",
         .script = pipe,
         .inChild =
             [&] {
                 // The reading end is opened before the wizard writes, so the writer finds a
                 // reader. O_NONBLOCK lets this open return although there is no writer yet.
                 const int end = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                 // A small pipe and a script larger than it: the writer is
                 // still writing when the reader goes.
                 if (end < 0 || ::fcntl(end, F_SETPIPE_SZ, 4096) <= 0)
                     return std::string("no pipe to read");
                 // Waits at most ten seconds for the first bytes, takes up to 64 of them and
                 // closes the only reading end. The writer, blocked on a full pipe, then gets
                 // SIGPIPE or the error EPIPE.
                 reader = std::thread([end] {
                     pollfd ready{end, POLLIN, 0};
                     char some[64];
                     if (::poll(&ready, 1, 10000) == 1)
                         (void)!::read(end, some, sizeof some);
                     ::close(end);
                 });
                 return std::string();
             },
         .left = {"limited.bdf", "pipe.bdf"}},
        {.what = "a file-size limit",
         .script = limited,
         .inChild =
             [] {
                 // Room for the earlier script, not for the new one.
                 const rlimit limit{256, 256};
                 return ::setrlimit(RLIMIT_FSIZE, &limit) == 0 ? std::string() : std::string("no file size limit");
             },
         .left = {"limited.bdf", "pipe.bdf"}},
    };
    // Read in the parent, ahead of the refusals that the cases set up in their children.
    Message(3007);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFreshWizard();
        WizardChoices choices = Choices({"USERS"});
        choices.script = c.script;
        // 6 + 3 * 4096 = 12294 bytes for the destination alone: more than the pipe of 4096 can
        // hold and well beyond the file limit of 256, so both writes are cut off partway.
        choices.destination = "/save/" + std::string(3 * 4096, 'x');
        WalkToLastPage(choices);
        EXPECT_EQ(InChild([&] {
                      ::signal(SIGPIPE, SIG_DFL);
                      ::signal(SIGXFSZ, SIG_DFL);
                      // A case that cannot set up its refusal reports that, so that it is not
                      // taken for a wizard that misbehaves.
                      if (std::string unset = c.inChild(); !unset.empty())
                          return unset;
                      std::string refused = FinishRefusedWith(3007, c.script);
                      // Joined before the child returns, since destroying a joinable thread calls
                      // std::terminate. The pipe case alone starts one.
                      if (reader.joinable())
                          reader.join();
                      // A signal blocked during the write stays pending and would strike the host
                      // as soon as it is unblocked. Coming back with the right message is
                      // therefore not enough; the pending signal must be gone too.
                      sigset_t pending;
                      if (refused.empty() && ::sigpending(&pending) == 0 &&
                          (sigismember(&pending, SIGPIPE) || sigismember(&pending, SIGXFSZ)))
                          refused = "a signal is left pending for the host";
                      return refused;
                  }),
                  "");
        EXPECT_EQ(FilesIn(scripts.path()), c.left) << "no temporary file is left";
    }
    // The pipe is still a pipe, not a plain file renamed over it, and the limited file keeps its
    // old text.
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(ReadFileBytes(limited), earlier);
}

TEST_F(ScriptTest, AScriptThatCannotBeOpenedIsNotWritten)
{
    const std::string earlier = "the earlier script\r\n";
    WriteFileBytes(ScriptPath("earlier.bdf"), earlier);
    fs::create_directory(scripts / "folder.bdf");
    struct Case {
        const char* what;
        std::string path;
        // Chooses the way to run the case: true needs a child, because the limit on open files
        // would cripple the test program itself.
        bool noFiles; // the process can open no more files
    };
    const Case cases[] = {
        {"its folder is missing", ScriptPath("missing/backup.bdf"), false},
        {"it is a folder", ScriptPath("folder.bdf"), false},
        {"no file can be opened", ScriptPath("earlier.bdf"), true},
    };
    // This has to come before the child lowers its limit, since reading the text there could need
    // a file that can no longer be opened.
    Message(3006);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"});
        choices.script = c.path;
        OpenFreshWizard();
        WalkToLastPage(choices);
        if (c.noFiles) {
            EXPECT_EQ(InChild([&] {
                          // dup gives the lowest free number, so all numbers below it are in use.
                          // With lowest as the limit the next open fails: if it is 5, then 0 to 4
                          // are taken and 5 is not allowed.
                          const int lowest = ::dup(0);
                          ::close(lowest);
                          const rlimit limit{static_cast<rlim_t>(lowest), static_cast<rlim_t>(lowest)};
                          if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                              return std::string("no open file limit");
                          return FinishRefusedWith(3006, c.path);
                      }),
                      "");
        } else {
            EXPECT_EQ(FinishRefusedWith(3006, c.path), "");
        }
        // Holds after each case: the earlier script is untouched, the missing folder has not been
        // created and no temporary file lies in either folder.
        EXPECT_EQ(ReadFileBytes(ScriptPath("earlier.bdf")), earlier);
        EXPECT_EQ(FilesIn(scripts.path()), (Names{"earlier.bdf", "folder.bdf"}));
        EXPECT_TRUE(fs::is_empty(scripts / "folder.bdf"));
    }
}

TEST_F(ScriptTest, APipeNobodyReadsIsRefusedAtOnce)
{
    const std::string path = ScriptPath("pipe.bdf");
    // Opening a pipe for writing normally waits until somebody reads it, which here would be
    // forever. The pipe does exist, so the question about replacing it is answered before the
    // refusal.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    WizardChoices choices = Choices({"USERS"});
    choices.script = path;
    WalkToLastPage(choices);
    Message(3006);
    EXPECT_EQ(FinishRefusedWith(3006, path), "") << "the wizard neither hangs nor claims success";
}

TEST_F(ScriptTest, ALinkToAScriptNotMadeYetGetsItsScriptWhereItPoints)
{
    const std::string link = ScriptPath("link.bdf");
    // The target is relative and counts from the link's folder, not from the working directory. As
    // made.bdf is not there yet, the name passes for a missing file.
    ASSERT_EQ(::symlink("made.bdf", link.c_str()), 0);
    QueueRun(Choices({"USERS"}, "link.bdf"));
    ASSERT_EQ(tablespace.Backup(), 1);
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays";
    ASSERT_TRUE(fs::exists(ScriptPath("made.bdf")));
    EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(ScriptPath("made.bdf"))));
}

// A name is followed through every link, as the kernel follows it: the
// script goes to the file at the end and every link stays a link.
TEST_F(ScriptTest, LinkChainsAreFollowedToTheirEndAndLoopsRefused)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links; // name, what it points to
        std::string named;
        std::string written; // where the script lands; empty: refused with 3006
    };
    // Targets are relative to the folder of the link that holds them: first.bdf leads to
    // second.bdf, and from there to third.bdf inside deep. Both loops have no end to write to and
    // must be refused.
    const Case cases[] = {
        {.what = "a chain to a missing file",
         .links = {{"first.bdf", "second.bdf"}, {"second.bdf", "deep/third.bdf"}},
         .named = "first.bdf",
         .written = "deep/third.bdf"},
        {.what = "a chain to an existing file",
         .links = {{"first.bdf", "second.bdf"}, {"second.bdf", "existing.bdf"}},
         .named = "first.bdf",
         .written = "existing.bdf"},
        {.what = "a loop",
         .links = {{"first.bdf", "second.bdf"}, {"second.bdf", "first.bdf"}},
         .named = "first.bdf",
         .written = ""},
        {.what = "a link to itself", .links = {{"self.bdf", "self.bdf"}}, .named = "self.bdf", .written = ""},
    };
    Message(3006);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own folder, since three of them make a link called first.bdf.
        const TempDir folder;
        fs::create_directory(folder / "deep");
        WriteFileBytes(folder / "existing.bdf", "the earlier script\r\n");
        for (const auto& [name, target] : c.links)
            fs::create_symlink(target, folder / name);
        desktop.ClearTranscript();
        WizardChoices choices = Choices({"USERS"});
        choices.script = (folder / c.named).string();
        OpenFreshWizard();
        WalkToLastPage(choices);
        if (c.written.empty()) {
            EXPECT_EQ(FinishRefusedWith(3006, *choices.script), "");
        } else {
            // The question about replacing appears only when the chain ends in an existing file;
            // for the chain to deep/third.bdf, exists follows the links and gives false.
            ASSERT_TRUE(Finish(fs::exists(*choices.script) ? std::vector<int>{IDYES, IDOK} : std::vector<int>{IDOK}));
            EXPECT_NO_THROW(ReadBackupScript(ReadFileBytes(folder / c.written)));
        }
        for (const auto& [name, target] : c.links) {
            EXPECT_TRUE(fs::is_symlink(folder / name)) << name << " stays a link";
            // The link must also keep its old target, which a link removed and made again for the
            // new file might not.
            EXPECT_EQ(fs::read_symlink(folder / name), target);
        }
        EXPECT_EQ(FilesIn(folder / "deep").size(), c.written == "deep/third.bdf" ? 1u : 0u);
        // The 2 stands for the folder deep and existing.bdf: a chain of two links gives four
        // entries, the link to itself gives three.
        EXPECT_EQ(FilesIn(folder.path()).size(), c.links.size() + 2) << "no temporary file is left";
    }
}

// In a sticky folder only the owners may replace a file, however writable
// it is: the refusal is the file's, not a full disk's.
TEST_F(ScriptTest, AScriptAnotherUserOwnsInAStickyFolderIsRefusedAsUnwritable)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a file of another user takes the superuser";
    constexpr uid_t kOwner = 65533;  // owns the script
    constexpr uid_t kWriter = 65534; // runs the wizard
    // The other user has to get through this folder to reach the one inside it.
    ASSERT_EQ(::chmod(scripts.path().c_str(), 0755), 0);
    const fs::path sticky = scripts / "shared";
    fs::create_directory(sticky);
    // 01777 lets anyone create files here, but the sticky bit keeps users from renaming over a
    // file they do not own. The temporary file can thus be made, and it is the replacing that
    // fails.
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    const std::string path = (sticky / "theirs.bdf").string();
    const std::string earlier = "the earlier script\r\n";
    WriteFileBytes(path, earlier);
    ASSERT_EQ(::chown(path.c_str(), kOwner, kOwner), 0);
    // Open to writing by all, so the file's own mode gives no reason for the refusal.
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    WizardChoices choices = Choices({"USERS"});
    choices.script = path;
    WalkToLastPage(choices);
    Message(3006);
    // RunWithoutRoot works under kUnprivilegedId; if that became the owner's id, the writer would
    // own the file and nothing would be refused.
    static_assert(kWriter == kUnprivilegedId);
    EXPECT_EQ(RunWithoutRoot({}, [&] { return FinishRefusedWith(3006, path); }), "");
    EXPECT_EQ(ReadFileBytes(path), earlier);
    EXPECT_EQ(FilesIn(sticky), (Names{"theirs.bdf"}));
}

TEST_F(ScriptTest, AScriptClosedToWritingIsNotReplaced)
{
    const std::string earlier = "the earlier script\r\n";
    WriteFileBytes(ScriptPath("earlier.bdf"), earlier);
    // Renaming over a file asks for write permission on the folder, not on the file, so a script
    // with mode 0444 is spared only if the wizard looks at the file's own permission.
    ASSERT_EQ(::chmod(ScriptPath("earlier.bdf").c_str(), 0444), 0);
    WizardChoices choices = Choices({"USERS"});
    choices.script = ScriptPath("earlier.bdf");
    OpenWizard();
    WalkToLastPage(choices);
    // The superuser may write any file: the refusal is met by a user who may
    // not, and who may not read the build tree either, so the text is read first.
    Message(3006);
    EXPECT_EQ(RunWithoutRoot({scripts.path()}, [&] { return FinishRefusedWith(3006, *choices.script); }), "");
    EXPECT_EQ(ReadFileBytes(ScriptPath("earlier.bdf")), earlier);
    EXPECT_EQ(FilesIn(scripts.path()), (Names{"earlier.bdf"}));
}

} // namespace
