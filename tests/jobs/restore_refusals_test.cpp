// Backups a restore must not use, and instances it must not change: each
// is refused with exit status 1 before anything changes, naming what is
// wrong, and every datafile is byte for byte as it was.

#include <filesystem>

#include "jobs/manifest.h"
#include "jobs/restore_journal.h"
#include "tests/jobs/restore_fixture.h"
#include "tests/jobs/tar_members.h"

namespace fs = std::filesystem;

namespace {

// ExpectRefused is the common check: a caller prepares one obstacle and names the words the
// refusal must hold. Damaged prepares run folders for it without touching the original.
class RestoreRefusalTest : public RestoreTest {
protected:
    // The restore is refused, says so, and leaves everything as it was.
    void ExpectRefused(const RestoreOptions& options, const std::vector<std::string>& said)
    {
        // Taken after the caller's damage, so the instance is compared with its state just before
        // the restore, not with the one that was backed up.
        const std::map<std::string, std::string> before = Digests();
        const std::string states = States();
        const BackupResult result = Restore(options);
        EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
        EXPECT_EQ(result.ExitStatus(), 1);
        for (const std::string& part : said)
            EXPECT_TRUE(Contains(result.text, part)) << part << "\nnot in:\n" << result.text;
        EXPECT_TRUE(Contains(result.text, "Nothing was changed.")) << result.text;
        EXPECT_EQ(Digests(), before);
        EXPECT_EQ(States(), states);
        // A test that plants a file under one of the names Leftovers looks for cannot use this
        // method and has to check by itself.
        EXPECT_TRUE(Leftovers().empty()) << Joined(Leftovers());
    }

    // A copy of the run folder, damaged as given.
    std::string Damaged(const std::string& folder, const std::string& name,
                        const std::function<void(const fs::path&)>& damage)
    {
        // The name matters to the restore too: the case of an unfinished run differs from a good
        // folder only in being called run.incomplete.
        const fs::path copy = Work() / "damaged" / name;
        fs::create_directories(copy.parent_path());
        // Each case needs a name of its own, because copying over files that exist is an error
        // without an overwrite option.
        fs::copy(folder, copy, fs::copy_options::recursive);
        damage(copy);
        return copy.string();
    }
};

std::string WithLineChanged(const std::string& text, const std::string& from, const std::string& to)
{
    std::string changed = text;
    // Changes the first occurrence only. The text must hold the part looked for: otherwise find
    // gives npos and replace throws.
    changed.replace(changed.find(from), from.size(), to);
    return changed;
}

// Takes three good backups, derives one broken variant for each case, and expects a refusal that
// names the fault. The variants are all made while the table is built, before the first restore
// runs.
TEST_F(RestoreRefusalTest, ADamagedOrUnfinishedBackupIsRefusedAndNoDatafileChanges)
{
    // All three backups come before the scribbling, so they hold the same datafile bytes, and
    // those differ from what the instance has when the restores run.
    const RestoreOptions folder = BackUp("offline", {"USERS", "INDX"}, Kind::Folder);
    const RestoreOptions tape = BackUp("offline", {"USERS", "INDX"}, Kind::Tape);
    const RestoreOptions command = BackUp("offline", {"USERS", "INDX"}, Kind::Command);
    // The instance has moved on since: a restore that went ahead would show.
    Scribble({"USERS", "INDX"});
    const std::string manifest = ReadFileBytes(fs::path(folder.runFolder) / "MANIFEST");
    const std::vector<Member> members = ReadMembers(tape.tape);
    // The case without a MANIFEST drops the last member, so it has to be the manifest.
    ASSERT_EQ(members.back().name, "MANIFEST");

    const auto inFolder = [&](const std::string& name, const std::function<void(const fs::path&)>& damage) {
        RestoreOptions options;
        options.runFolder = Damaged(folder.runFolder, name, damage);
        return options;
    };
    // Writes a new tar for each case; the members come by value, and the good tape stays as it is.
    const auto onTape = [&](const std::string& name, std::vector<Member> written) {
        RestoreOptions options;
        options.tape = (Work() / (name + ".tar")).string();
        WriteMembers(options.tape, written);
        return options;
    };
    // Keeps the manifest of the good run, so the fetch command is the only thing wrong.
    const auto fetchedBy = [&](std::vector<std::string> words) {
        RestoreOptions options = command;
        options.fetchCommand = std::move(words);
        return options;
    };
    Manifest another = ParseManifest(manifest);
    // The manifest is rendered anew after this change, so it is consistent in itself and is
    // refused for its instance, not as an edited one.
    another.instance = "OTHER";
    std::vector<Member> climbing = members;
    // Only the name gets the climbing prefix; the member's data stays good.
    climbing[1].name = "../" + climbing[1].name;
    std::vector<Member> flippedOnTape = members;
    // The case expects INDX/indx02.dbf to be named, so index 2 depends on the order in which the
    // backup wrote its members.
    flippedOnTape[2].data[1000] ^= 1;
    RestoreOptions partialManifest = command;
    // The contents are those of the complete manifest. The ending of the name alone must cause the
    // refusal.
    fs::copy_file(command.manifest, command.manifest + ".partial");
    partialManifest.manifest += ".partial";

    const struct {
        const char* name;
        RestoreOptions options;
        std::vector<std::string> said;
    } cases[] = {
        {"a flipped byte",
         inFolder("flipped",
                  [](const fs::path& copy) {
                      std::string bytes = ReadFileBytes(copy / "INDX/indx02.dbf");
                      // The flip leaves the size as it was, so the digest is what has to tell; the
                      // truncated file in the next case is told by its size.
                      bytes[bytes.size() / 2] ^= 0x20;
                      WriteFileBytes(copy / "INDX/indx02.dbf", bytes);
                  }),
         {"does not verify", "'INDX/indx02.dbf'", "differs from the manifest: its SHA-256"}},
        {"a truncated file",
         inFolder("truncated", [](const fs::path& copy) { fs::resize_file(copy / "USERS/users01.dbf", 4096); }),
         {"'USERS/users01.dbf'", "it is 4096 bytes"}},
        {"a missing file",
         inFolder("missing", [](const fs::path& copy) { fs::remove(copy / "INDX/indx03.dbf"); }),
         {"'INDX/indx03.dbf' is listed in the manifest but missing"}},
        {"an extra file",
         inFolder("extra", [](const fs::path& copy) { WriteFileBytes(copy / "INDX/indx04.dbf", "more"); }),
         {"'INDX/indx04.dbf' is in the folder", "but not in its manifest"}},
        {"a manifest of another instance",
         inFolder("other", [&](const fs::path& copy) { WriteFileBytes(copy / "MANIFEST", RenderManifest(another)); }),
         {"is of the instance OTHER, but this is DEMO"}},
        {"a manifest edited",
         inFolder("edited",
                  [&](const fs::path& copy) {
                      // Edits the text and leaves the digest inside it alone, so the two no longer
                      // agree. That is the difference from the manifest of another instance, which
                      // is rendered anew.
                      WriteFileBytes(copy / "MANIFEST",
                                     WithLineChanged(manifest, "tablespace\tINDX", "tablespace\tTOOLS"));
                  }),
         {"The manifest was changed after it was written"}},
        {"a manifest of an older runner, without its digest",
         inFolder("older",
                  [&](const fs::path& copy) { WriteFileBytes(copy / "MANIFEST", AsAnOlderRunnerWroteIt(manifest)); }),
         {"written by an older runner", "carries no digest of its own"}},
        {"an unfinished run folder",
         inFolder("run.incomplete", [](const fs::path&) {}),
         {"is the folder of a run that did not finish"}},
        {"a partial manifest",
         inFolder("partial", [&](const fs::path& copy) { WriteFileBytes(copy / "MANIFEST.partial", manifest); }),
         {"is the folder of a run that did not finish"}},
        {"a tar with a ../ member", onTape("climbing", climbing), {"climbs out of the stream with '..'"}},
        {"a tar without MANIFEST",
         onTape("unfinished", {members.begin(), members.end() - 1}),
         {"holds no MANIFEST member"}},
        {"a flipped byte on tape",
         onTape("flipped", flippedOnTape),
         {"'INDX/indx02.dbf' in the tape", "differs from the manifest"}},
        {"a fetch command that brings other bytes",
         fetchedBy({"sh", "-c", "echo other >\"$1\"", "%s", "%d"}),
         {"The file the fetch command wrote for", "but the manifest lists"}},
        {"a fetch command without %d", fetchedBy({"cp", "%s", "/tmp/elsewhere"}), {"has no %d"}},
        {"a partial manifest of a run through a command", partialManifest, {"is the partial manifest of a run"}},
        {"a tablespace the backup does not hold",
         [&] {
             // The backup is intact here and only the request is wrong.
             RestoreOptions options = folder;
             options.tablespaces = {"TOOLS"};
             return options;
         }(),
         {"holds no tablespace TOOLS; it holds USERS and INDX"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRefused(c.options, c.said);
    }
}

// The backup is good in all three blocks, and the obstacle is in the instance. Each block undoes
// its own, so that the next refusal has one cause.
TEST_F(RestoreRefusalTest, AnInstanceThatCannotTakeTheBackupsFilesIsNotChanged)
{
    const RestoreOptions folder = BackUp("offline", {"USERS", "INDX"}, Kind::Folder);
    // With USERS different from the backup, a restore that went ahead would change its digests.
    Scribble({"USERS"});
    {
        SCOPED_TRACE("a tablespace in backup");
        Execute("BEGIN BACKUP OF TABLESPACE 'INDX'");
        ExpectRefused(folder, {"The tablespace INDX is in backup now"});
        // A tablespace still in backup would be a reason to refuse in the blocks below, and hide
        // the one they are about.
        Execute("END BACKUP OF TABLESPACE 'INDX'");
    }
    {
        SCOPED_TRACE("a name a restore writes, taken by something else");
        // KeptNameOf gives a datafile's old copy such a name during a restore, so going ahead
        // would overwrite this file.
        const std::string planted = DatafilesOf("INDX")[1] + ".sorv-before";
        WriteFileBytes(planted, "someone's");
        const std::map<std::string, std::string> before = Digests();
        // Checked by hand instead of through ExpectRefused, which wants no leftovers, while here
        // the planted file must survive.
        const BackupResult result = Restore(folder);
        EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
        EXPECT_TRUE(Contains(result.text, "'" + planted + "' exists beside the datafile")) << result.text;
        EXPECT_EQ(ReadFileBytes(planted), "someone's");
        EXPECT_EQ(Digests(), before);
        // Exactly the planted file: it was not removed, and nothing was added.
        EXPECT_EQ(Leftovers(), std::vector<std::string>{planted});
        // The next block goes through ExpectRefused, which would report this file as a leftover.
        fs::remove(planted);
    }
    {
        SCOPED_TRACE("a datafile that is a link");
        const std::string datafile = DatafilesOf("USERS")[0];
        fs::rename(datafile, Work() / "elsewhere.dbf");
        // The link leads to the same bytes, and digests are read through it, so the datafile does
        // not count as missing.
        fs::create_symlink(Work() / "elsewhere.dbf", datafile);
        ExpectRefused(folder, {"is a symbolic link"});
        // Removes the link and not the file it leads to, which is then moved back.
        fs::remove(datafile);
        fs::rename(Work() / "elsewhere.dbf", datafile);
    }
}

// Plants the journal of a restore stopped while swapping files, whose one target lies outside the
// instance. Neither a restore nor a backup may act on it.
TEST_F(RestoreRefusalTest, AJournalThatNamesAFileOfNoTablespaceIsNotActedOn)
{
    const RestoreOptions folder = BackUp("offline", {"USERS"}, Kind::Folder);
    const std::string outsider = (Work() / "outsider.dbf").string();
    WriteFileBytes(outsider, "not the instance's");
    RestoreTarget planted;
    planted.tablespace = "USERS";
    planted.datafile = outsider;
    // Both names are derived as for a real target, so the datafile's path is the only thing wrong
    // with the entry.
    planted.temporary = TemporaryNameOf(outsider);
    planted.kept = KeptNameOf(outsider);
    // Has to exist for the check to mean something: undoing the swap from this journal would move
    // it over the outsider.
    WriteFileBytes(planted.kept, "would be put back over it");
    WriteRestoreJournal(InstanceFolder(), {.process = 1,
                                           .from = "somewhere",
                                           .phase = RestoreJournal::Phase::Swapping,
                                           .targets = {planted},
                                           .swapped = {}});
    const BackupResult result = Restore(folder);
    EXPECT_EQ(result.outcome, BackupOutcome::Refused) << result.text;
    EXPECT_TRUE(Contains(result.text, "which is no datafile of the tablespace USERS")) << result.text;
    EXPECT_EQ(ReadFileBytes(outsider), "not the instance's");
    // Together with the unchanged outsider this shows that the journal was neither rolled back nor
    // tidied up.
    EXPECT_TRUE(fs::exists(planted.kept));
    // A backup run meets the same journal first, and is refused the same way.
    RecordingProgress progress;
    // The refused restore must have left the journal in place, or this run would find nothing to
    // refuse.
    const BackupResult backup = Run(Definition("offline", {"USERS"}, CopyProcedure::ToDirectory, Store()), progress);
    EXPECT_EQ(backup.outcome, BackupOutcome::Refused) << backup.text;
    EXPECT_TRUE(Contains(backup.text, "which is no datafile of the tablespace USERS")) << backup.text;
}

} // namespace
