// verify-backup on a real run folder that was changed afterwards, each way
// a person or a program could change it: every one must be refused with
// what disagrees named, whatever else was changed to hide it.

#include <algorithm>
#include <filesystem>
#include <functional>

#include "jobs/backup_check.h"
#include "jobs/joberror.h"
#include "jobs/manifest.h"
#include "jobs/sha256.h"
#include "jobs/verify_backup.h"
#include "tests/jobs/job_fixture.h"

namespace fs = std::filesystem;

namespace {

// Changes the first match only. A text that is not found fails the test, so a case cannot seem to
// pass when its edit never took place.
void ReplaceIn(const fs::path& file, const std::string& from, const std::string& to)
{
    std::string text = ReadFileBytes(file);
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " in " << file;
    text.replace(at, from.size(), to);
    WriteFileBytes(file, text);
}

// Removes every line that contains the part and leaves the rest byte for byte. The file must end
// with a newline.
void DropLinesWith(const fs::path& file, const std::string& part)
{
    std::string kept;
    const std::string text = ReadFileBytes(file);
    for (size_t start = 0; start < text.size();) {
        // One past the newline, so a kept line brings its newline along. With "a\nb\n" and the
        // part "a", the first round covers 0 to 2 and drops it, and the second covers 2 to 4 and
        // keeps "b\n".
        const size_t end = text.find('\n', start) + 1;
        const std::string line = text.substr(start, end - start);
        if (line.find(part) == std::string::npos)
            kept += line;
        start = end;
    }
    // Equal texts mean that nothing was dropped, and the case would then test an unchanged folder.
    ASSERT_NE(kept, text) << part << " in " << file;
    WriteFileBytes(file, kept);
}

// Makes a real run and hands out copies of its folder, so that each case starts from the same
// whole state and no change reaches the next one.
class VerifyTest : public JobTest {
protected:
    // A whole run folder of USERS (one file) and INDX (three).
    std::string WholeRun()
    {
        const std::string dest = (Work() / "runs").string();
        fs::create_directories(dest);
        RecordingProgress progress;
        const BackupResult result =
            Run(Definition("online", {"USERS", "INDX"}, CopyProcedure::ToDirectory, dest), progress);
        // An EXPECT, because ASSERT can only be used in a function that returns nothing.
        EXPECT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
        return result.folder;
    }

    // A copy of the run folder under a name of its own, to be changed.
    fs::path CopyOf(const std::string& run, const std::string& name)
    {
        // The copy keeps the run folder's own name and gets a parent of its own instead, so copies
        // do not collide.
        const fs::path copy = Work() / "cases" / name / fs::path(run).filename();
        fs::create_directories(copy.parent_path());
        // Links are copied as links; followed, they would turn into plain files and hide a
        // difference the check looks for.
        fs::copy(run, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        return copy;
    }
};

// The untouched folder must verify first, or the refusals below would prove nothing.
TEST_F(VerifyTest, EveryChangeToARunFolderIsRefusedWithWhatDisagreesNamed)
{
    const std::string run = WholeRun();
    {
        const VerifyReport whole = VerifyRunFolder(run);
        ASSERT_TRUE(whole.ok) << whole.problem;
        EXPECT_EQ(whole.files, 4u);
    }
    // A real datafile outside the run folder, so the links planted below lead to something that
    // exists and can be read.
    const fs::path outside = Work() / "outside.dbf";
    fs::copy_file(fs::path(run) / "USERS" / "users01.dbf", outside);
    const std::string sizeOfOne = std::to_string(kDatafileBytes);

    // Inside each change, run is the copy: the parameter hides the outer run, which stays whole
    // for the later cases. All strings in named must be in one report, so where a case makes two
    // changes, the check may not stop at the first.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        std::vector<std::string> named; // each must be in the refusal
    } cases[] = {
        {.name = "a file removed with its lines in MANIFEST and SHA256SUMS",
         .change =
             [](const fs::path& run) {
                 // File, manifest line and checksum line go together, so the three agree with one
                 // another. What is left to tell is the count line, 4 against 3 lines, and the
                 // digest over the manifest's text.
                 fs::remove(run / "INDX" / "indx02.dbf");
                 DropLinesWith(run / "MANIFEST", "indx02.dbf");
                 DropLinesWith(run / "SHA256SUMS", "indx02.dbf");
             },
         .named = {"lists 3 files, but its count line says 4", "The manifest was changed after it was written"}},
        {.name = "a manifest written again with no file, and every file gone",
         .change =
             [](const fs::path& run) {
                 // Rendering again gives a manifest that agrees with itself, and the emptied
                 // SHA256SUMS and missing folders agree with it too. Only the rule that a backup
                 // must list some file can refuse this one.
                 Manifest emptied = ParseManifest(ReadFileBytes(run / "MANIFEST"));
                 emptied.entries.clear();
                 WriteFileBytes(run / "MANIFEST", RenderManifest(emptied));
                 WriteFileBytes(run / "SHA256SUMS", "");
                 fs::remove_all(run / "USERS");
                 fs::remove_all(run / "INDX");
             },
         .named = {"The manifest lists no file"}},
        {.name = "files added beside the stored ones",
         .change =
             [](const fs::path& run) {
                 // One file inside a tablespace's folder and one at the top, since both places
                 // must be searched.
                 WriteFileBytes(run / "USERS" / "extra.dbf", "more");
                 WriteFileBytes(run / "notes.txt", "notes");
             },
         .named = {"'USERS/extra.dbf' is in the folder", "'notes.txt' is in the folder"}},
        {.name = "SHA256SUMS edited so that sha256sum -c fails",
         .change =
             [](const fs::path& run) {
                 // A SHA-256 digest is 64 hex digits, so the first 64 characters are the first
                 // line's digest. The line dropped next is that of another file, which gives one
                 // wrong digest and one missing line while the manifest and the stored files stay
                 // as they were.
                 const std::string sums = ReadFileBytes(run / "SHA256SUMS");
                 ReplaceIn(run / "SHA256SUMS", sums.substr(0, 64), std::string(64, '0'));
                 DropLinesWith(run / "SHA256SUMS", "indx03.dbf");
             },
         .named = {"SHA256SUMS gives '", std::string(64, '0'), "SHA256SUMS does not list 'INDX/indx03.dbf'"}},
        {.name = "a file changed, with its manifest and SHA256SUMS lines edited to match, the digest left",
         .change =
             [&](const fs::path& run) {
                 const fs::path file = run / "USERS" / "users01.dbf";
                 // Taken before the file is overwritten, because the old digest is what finds the
                 // lines to edit.
                 const std::string before = Sha256OfFile(file.string());
                 WriteFileBytes(file, "changed");
                 const std::string after = Sha256OfFile(file.string());
                 // Size and digest stand side by side in the manifest, parted by a tab, so
                 // searching for both hits the right line; 7 is the length of "changed". File,
                 // manifest line and SHA256SUMS now agree, and the manifest's own digest is all
                 // that gives the edit away.
                 ReplaceIn(run / "MANIFEST", sizeOfOne + "\t" + before, "7\t" + after);
                 ReplaceIn(run / "SHA256SUMS", before, after);
             },
         .named = {"The manifest was changed after it was written"}},
        {.name = "the manifest's digest line removed",
         .change = [](const fs::path& run) { DropLinesWith(run / "MANIFEST", "digest\t"); },
         .named = {"The manifest has no digest line"}},
        {.name = "a link planted in a tablespace folder, and a stored file swapped for one",
         .change =
             [&](const fs::path& run) {
                 fs::create_symlink(outside, run / "USERS" / "planted.dbf");
                 // The stored file has to go first, as a link cannot be made under a name that is
                 // taken.
                 fs::remove(run / "INDX" / "indx01.dbf");
                 fs::create_symlink(outside, run / "INDX" / "indx01.dbf");
             },
         .named = {"'USERS/planted.dbf' in the folder", "'INDX/indx01.dbf' in the folder",
                   "is a link to '" + outside.string()}},
        {.name = "MANIFEST swapped for a link to a copy of it",
         .change =
             [&](const fs::path& run) {
                 // The copy lies beside the run folder, not in it, where it would be reported as
                 // an extra file. Its text is the genuine manifest, so the refusal must come from
                 // its being a link.
                 fs::copy_file(run / "MANIFEST", run.parent_path() / "MANIFEST.copy");
                 fs::remove(run / "MANIFEST");
                 fs::create_symlink(run.parent_path() / "MANIFEST.copy", run / "MANIFEST");
             },
         .named = {"MANIFEST", "is a link"}},
        {.name = "a folder that is no tablespace's, and one inside a tablespace's folder",
         .change =
             [](const fs::path& run) {
                 // The first folder stands at the top and holds a file; the second is empty and is
                 // to be named all the same.
                 fs::create_directories(run / "OTHER");
                 WriteFileBytes(run / "OTHER" / "x.dbf", "x");
                 fs::create_directories(run / "INDX" / "deeper");
             },
         .named = {"'OTHER' in the folder", "no tablespace", "'INDX/deeper' in the folder"}},
        {.name = "a stored file one byte longer",
         .change =
             [](const fs::path& run) {
                 // The old bytes are read in full before the file is opened for writing. One byte
                 // more must show up in the size: the datafile's size plus 1 against the size
                 // listed.
                 WriteFileBytes(run / "INDX" / "indx01.dbf", ReadFileBytes(run / "INDX" / "indx01.dbf") + "x");
             },
         .named = {"'INDX/indx01.dbf' in the folder",
                   "is " + std::to_string(kDatafileBytes + 1) + " bytes, the manifest lists " + sizeOfOne}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies are numbered from 1 in the order of the table, which helps to find the folder of
        // a failed case.
        const fs::path copy = CopyOf(run, std::to_string(++index));
        c.change(copy);
        const VerifyReport report = VerifyRunFolder(copy.string());
        EXPECT_FALSE(report.ok);
        for (const std::string& part : c.named)
            EXPECT_TRUE(Contains(report.problem, part)) << part << "\nnot in:\n" << report.problem;
    }
}

// What a restore relies on: the run's instance, mode and tablespaces in
// order, for every procedure, read back through the same checks.
TEST_F(VerifyTest, TheManifestRecordsTheRunsInstanceModeAndTablespaces)
{
    // The same check that verifies a folder also hands back the manifest it read, so this covers
    // both writing and reading.
    const BackupCheck folder = CheckRunFolder(WholeRun());
    EXPECT_TRUE(folder.Whole()) << Joined(folder.disagreements);
    EXPECT_EQ(folder.manifest.version, kManifestVersion);
    EXPECT_EQ(folder.manifest.instance, Instance().Name());
    EXPECT_EQ(folder.manifest.mode, "UP/ONLINE");
    EXPECT_EQ(folder.manifest.tablespaces, (std::vector<std::string>{"USERS", "INDX"}));
    EXPECT_EQ(folder.manifest.entries.size(), 4u);

    const std::string tape = (Work() / "tape.tar").string();
    // In the script's order, which here is not the instance's.
    BackupDefinition reversed = Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToTape, tape);
    // The datafiles are one flat list, grouped in the order of the tablespaces, with fileCounts
    // giving the size of each group. This must be worked out before fileCounts is reversed, as its
    // front is then another tablespace's.
    const auto firstOfSecond = reversed.datafiles.begin() + reversed.fileCounts.front();
    // The three lists have to change together or files would be counted to the wrong tablespace.
    // Files u, i1, i2, i3 with counts 1, 3 become i1, i2, i3, u with counts 3, 1, and the names
    // become INDX, USERS. Rotating keeps the order within each group.
    std::rotate(reversed.datafiles.begin(), firstOfSecond, reversed.datafiles.end());
    std::reverse(reversed.tablespaces.begin(), reversed.tablespaces.end());
    std::reverse(reversed.fileCounts.begin(), reversed.fileCounts.end());
    RecordingProgress progress;
    const BackupResult written = Run(reversed, progress);
    ASSERT_EQ(written.outcome, BackupOutcome::Complete) << written.text;
    const BackupCheck stream = CheckTapeStream(tape);
    EXPECT_TRUE(stream.Whole()) << Joined(stream.disagreements);
    EXPECT_EQ(stream.manifest.mode, "UP/OFFLINE");
    EXPECT_EQ(stream.manifest.tablespaces, (std::vector<std::string>{"INDX", "USERS"}));

    // The command's manifest lies beside the log, with no stored file to check.
    const std::string copies = (Work() / "copies").string();
    fs::create_directories(copies);
    const BackupDefinition down =
        Definition("down", {"SYSTEM", "TOOLS"}, CopyProcedure::UsingCommand, "cp %s " + copies);
    const BackupResult command = Run(down, progress);
    ASSERT_EQ(command.outcome, BackupOutcome::Complete) << command.text;
    // After a run that uses a command, the result's folder is the path of the manifest file
    // itself, not of a folder.
    const Manifest beside = ParseManifest(ReadFileBytes(command.folder));
    EXPECT_EQ(beside.mode, ManifestMode(down));
    // States the first part of the mode outright, so the comparison with ManifestMode above is not
    // the only proof of it.
    EXPECT_EQ(beside.mode.substr(0, 5), "DOWN/");
    EXPECT_EQ(beside.tablespaces, (std::vector<std::string>{"SYSTEM", "TOOLS"}));
    EXPECT_EQ(beside.entries.size(), down.datafiles.size());
}

// An earlier runner's manifest has no digest: its files are checked as
// strictly as ever, but the backup is not called whole.
TEST_F(VerifyTest, AManifestOfAnOlderRunnerVerifiesOnlyItsFiles)
{
    const std::string run = WholeRun();
    // The original run stays untouched; both stages of this test work on the one copy.
    const fs::path older = CopyOf(run, "older");
    WriteFileBytes(older / "MANIFEST", AsAnOlderRunnerWroteIt(ReadFileBytes(older / "MANIFEST")));
    const BackupCheck check = CheckRunFolder(older.string());
    EXPECT_EQ(check.manifest.version, 1);
    // The two answers part here: the files agree with what the manifest lists, yet the backup is
    // not whole.
    EXPECT_TRUE(check.FilesAgree()) << Joined(check.disagreements);
    EXPECT_FALSE(check.Whole());
    const VerifyReport report = VerifyRunFolder(older.string());
    EXPECT_FALSE(report.ok);
    // A report thus has three outcomes: ok, filesOnly, or neither. A caller that looks at ok alone
    // treats this backup as refused.
    EXPECT_TRUE(report.filesOnly);
    EXPECT_EQ(report.files, 4u);

    // An extra file and a missing checksum line, to show that an old manifest does not soften the
    // check: now neither ok nor filesOnly may be set, and both faults must be named.
    WriteFileBytes(older / "INDX" / "extra.dbf", "more");
    DropLinesWith(older / "SHA256SUMS", "users01.dbf");
    const VerifyReport changed = VerifyRunFolder(older.string());
    EXPECT_FALSE(changed.ok || changed.filesOnly);
    EXPECT_TRUE(Contains(changed.problem, "'INDX/extra.dbf' is in the folder")) << changed.problem;
    EXPECT_TRUE(Contains(changed.problem, "SHA256SUMS does not list 'USERS/users01.dbf'")) << changed.problem;
}

// Each line a manifest of this version must hold, and each way it can
// disagree with itself, named when it is read.
TEST(ManifestText, WhatAManifestMustHoldIsNamedWhenItIsRead)
{
    // A tablespace called MANIFEST would have a folder of the same name as the manifest file at
    // the top of the run folder, so its files are stored under "_MANIFEST" instead.
    const Manifest written{.instance = "DEMO",
                           .procedure = "CopyFilesToDirectory",
                           .mode = "UP/ONLINE",
                           .tablespaces = {"USERS", "MANIFEST"},
                           .entries = {{.tablespace = "USERS",
                                        .source = "/d/users01.dbf",
                                        .stored = "USERS/users01.dbf",
                                        .size = 3,
                                        .sha256 = std::string(64, 'a'),
                                        .time = "t"},
                                       {.tablespace = "MANIFEST",
                                        .source = "/d/m.dbf",
                                        .stored = "_MANIFEST/m.dbf",
                                        .size = 4,
                                        .sha256 = std::string(64, 'b'),
                                        .time = "t"}}};
    const std::string text = RenderManifest(written);
    const Manifest read = ParseManifest(text);
    EXPECT_EQ(read.tablespaces, written.tablespaces);
    EXPECT_EQ(read.entries.size(), 2u);
    // Comparing the bytes covers every field that is written, including those not looked at one by
    // one above.
    EXPECT_EQ(RenderManifest(read), text);

    // A manifest written again after an edit, each with a fresh digest, so only the rule itself can refuse it.
    const auto resealed = [](std::string body) { return body + "digest\t" + Sha256OfBytes(body) + "\n"; };
    // Everything up to the digest line, with the newline before it. This is the text that the
    // digest is taken over.
    const std::string body = text.substr(0, text.rfind("digest\t"));
    // The line must be given whole, with its newline, and must be in the body; otherwise erase
    // throws std::out_of_range.
    const auto without = [&](const std::string& line) {
        std::string edited = body;
        edited.erase(edited.find(line), line.size());
        return resealed(edited);
    };
    // Dropping the single '_' turns the stored name "_MANIFEST/m.dbf" into "MANIFEST/m.dbf",
    // outside the folder that belongs to the tablespace. The last case is not sealed again: its
    // digest still fits the text before it, and the fault is that more follows.
    const struct {
        const char* name;
        std::string text;
        std::string named;
    } cases[] = {
        {.name = "no mode", .text = without("mode\tUP/ONLINE\n"), .named = "has no mode line"},
        {.name = "no count", .text = without("files\t2\n"), .named = "has no count of its files"},
        {.name = "a file of a tablespace it does not name",
         .text = without("tablespace\tMANIFEST\n"),
         .named = "of the tablespace MANIFEST, which it does not name"},
        {.name = "a file outside its tablespace's folder",
         .text = resealed(body.substr(0, body.find("_MANIFEST/")) + body.substr(body.find("_MANIFEST/") + 1)),
         .named = "outside its folder '_MANIFEST/'"},
        {.name = "text after the digest", .text = text + "file\tx\n", .named = "goes on after its digest line"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> disagreements;
        // The same text goes through both readers: ReadManifest collects what disagrees into the
        // list and returns, while ParseManifest throws.
        ReadManifest(c.text, disagreements);
        EXPECT_TRUE(Contains(Joined(disagreements), c.named)) << Joined(disagreements);
        EXPECT_THROW(ParseManifest(c.text), JobError);
    }
    // A text of one line that gives the version as 3 is refused by a throw as well.
    EXPECT_THROW(ParseManifest("SORV backup manifest 3\n"), JobError);
}

} // namespace
