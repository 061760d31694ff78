// verify-backup --tape on streams made from a real run's tape with members
// changed, added or left out, as a hostile or broken writer would: every
// one is refused with the member named, and no member is followed out of
// the stream.

#include <filesystem>

#include "jobs/verify_backup.h"
#include "tests/jobs/job_fixture.h"
#include "tests/jobs/tar_members.h"

namespace fs = std::filesystem;

namespace {

using VerifyTapeTest = JobTest;

// One real run gives the list of members. Each case edits a copy of that list and leaves the
// manifest's bytes alone, so a refusal comes from the member that was added, swapped, moved or
// left out.
TEST_F(VerifyTapeTest, EveryHostileOrBrokenStreamIsRefusedWithTheMemberNamed)
{
    const std::string tape = (Work() / "tape.tar").string();
    RecordingProgress progress;
    const BackupResult result =
        Run(Definition("offline", {"USERS", "INDX"}, CopyProcedure::ToTape, tape), progress, /*verify=*/true);
    ASSERT_EQ(result.outcome, BackupOutcome::Complete) << result.text;
    const std::vector<Member> members = ReadMembers(tape);
    // One file of USERS, three of INDX and the manifest. The edits by index below rest on this
    // order: 1 is the first file of INDX and 2 the second.
    ASSERT_EQ(members.size(), 5u);
    ASSERT_EQ(members.back().name, "MANIFEST");
    {
        // The stream as written again here verifies: the cases below differ from it only as they say.
        const std::string again = (Work() / "again.tar").string();
        WriteMembers(again, members);
        const VerifyReport report = VerifyTapeStream(again);
        EXPECT_TRUE(report.ok) << report.problem;
    }

    std::vector<Member> missing = members;
    // Index 2 is the second file of INDX, which the check on the next line confirms from the
    // untouched list.
    missing.erase(missing.begin() + 2);
    ASSERT_EQ(members[2].name, "INDX/indx02.dbf");
    std::vector<Member> afterManifest = members;
    afterManifest.push_back({.name = "USERS/late.dbf", .data = "late"});
    std::vector<Member> swapped = members;
    // The name is still one the manifest lists, but the member now carries no data and points at
    // another file of the same tape. A check of names alone would let it pass.
    swapped[1] = {.name = "INDX/indx01.dbf", .hardlink = "USERS/users01.dbf"};

    // Each string in named must appear in the report. Both hard links lead to a genuine member, so
    // a link is refused even when its target lies within the stream. The extra member is a plain
    // file with a proper name, which leaves the manifest as the one thing that speaks against it.
    // The folder is given as "USERS" but looked for as 'USERS/', since tar ends a folder's name
    // with a slash.
    const struct {
        const char* name;
        std::vector<Member> members;
        std::vector<std::string> named;
    } cases[] = {
        {.name = "a member that climbs out with ..",
         .members = WithBeforeManifest(members, {.name = "USERS/../../escaped.dbf", .data = "x"}),
         .named = {"'USERS/../../escaped.dbf'", "'..'"}},
        {.name = "a member with an absolute name",
         .members = WithBeforeManifest(members, {.name = "/tmp/escaped.dbf", .data = "x"}),
         .named = {"'/tmp/escaped.dbf'", "absolute"}},
        {.name = "a symbolic link member",
         .members = WithBeforeManifest(members, {.name = "USERS/link.dbf", .type = AE_IFLNK, .symlink = "/etc/passwd"}),
         .named = {"'USERS/link.dbf'", "symbolic link to '/etc/passwd'"}},
        {.name = "a hard link member beside the files",
         .members = WithBeforeManifest(members, {.name = "USERS/hard.dbf", .hardlink = "USERS/users01.dbf"}),
         .named = {"'USERS/hard.dbf'", "hard link to 'USERS/users01.dbf'"}},
        {.name = "a stored file swapped for a hard link",
         .members = swapped,
         .named = {"'INDX/indx01.dbf'", "hard link to 'USERS/users01.dbf'"}},
        {.name = "a folder member",
         .members = WithBeforeManifest(members, {.name = "USERS", .type = AE_IFDIR}),
         .named = {"'USERS/'", "is a folder, not a plain file"}},
        {.name = "an extra member",
         .members = WithBeforeManifest(members, {.name = "USERS/extra.dbf", .data = "more"}),
         .named = {"'USERS/extra.dbf' is in the tape", "not in its manifest"}},
        {.name = "a missing member",
         .members = missing,
         .named = {"'INDX/indx02.dbf' is listed in the manifest but missing from the tape"}},
        {.name = "a member after the manifest", .members = afterManifest, .named = {"'USERS/late.dbf'", "after"}},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Numbered from hostile1.tar on, so each stream stays in the work folder under its own
        // name.
        const std::string hostile = (Work() / ("hostile" + std::to_string(++index) + ".tar")).string();
        WriteMembers(hostile, c.members);
        const VerifyReport report = VerifyTapeStream(hostile);
        // Not an ASSERT, so that a case wrongly accepted still shows its report and the remaining
        // cases run.
        EXPECT_FALSE(report.ok);
        for (const std::string& part : c.named)
            EXPECT_TRUE(Contains(report.problem, part)) << part << "\nnot in:\n" << report.problem;
    }
}

} // namespace
