/*
 * Turns a tar file into a list of members in memory and back again through libarchive, so that a
 * test can read a tape, edit the list and write it out as another stream. The order of members is
 * kept both ways, which is how a manifest read last is also written last. Reading fills in names
 * and data only, while types and link targets take effect when writing.
 */
#include "tests/jobs/tar_members.h"

#include <archive.h>
#include <gtest/gtest.h>

#include <memory>

std::vector<Member> ReadMembers(const std::string& tape)
{
    std::vector<Member> members;
    const std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
    archive_read_support_format_tar(reader.get());
    EXPECT_EQ(archive_read_open_filename(reader.get(), tape.c_str(), 10240), ARCHIVE_OK);
    archive_entry* entry = nullptr;
    // Any status other than ARCHIVE_OK ends the loop, the end of the archive among them, so a
    // caller should check how many members it got.
    while (archive_read_next_header(reader.get(), &entry) == ARCHIVE_OK) {
        Member& member = members.emplace_back();
        member.name = archive_entry_pathname(entry);
        char buffer[65536];
        for (la_ssize_t got; (got = archive_read_data(reader.get(), buffer, sizeof buffer)) > 0;)
            member.data.append(buffer, static_cast<size_t>(got));
    }
    return members;
}

void WriteMembers(const std::string& tape, const std::vector<Member>& members)
{
    const std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
    ASSERT_EQ(archive_write_set_format_pax_restricted(writer.get()), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writer.get(), tape.c_str()), ARCHIVE_OK);
    for (const Member& member : members) {
        // Freed on every way out, including the early return of a failed ASSERT.
        const std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
        archive_entry_set_pathname(entry.get(), member.name.c_str());
        archive_entry_set_filetype(entry.get(), member.type);
        archive_entry_set_perm(entry.get(), 0640);
        // The header goes out before the data, so the size must already be that of the data
        // written below.
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(member.data.size()));
        if (!member.hardlink.empty())
            archive_entry_set_hardlink(entry.get(), member.hardlink.c_str());
        if (!member.symlink.empty())
            archive_entry_set_symlink(entry.get(), member.symlink.c_str());
        ASSERT_EQ(archive_write_header(writer.get(), entry.get()), ARCHIVE_OK) << archive_error_string(writer.get());
        if (!member.data.empty()) {
            ASSERT_EQ(archive_write_data(writer.get(), member.data.data(), member.data.size()),
                      static_cast<la_ssize_t>(member.data.size()));
        }
    }
    // Closing writes the end of the archive; done here rather than left to the free so that a
    // failure is seen.
    ASSERT_EQ(archive_write_close(writer.get()), ARCHIVE_OK);
}

std::vector<Member> WithBeforeManifest(std::vector<Member> members, Member added)
{
    // The list must not be empty, as its last member is taken to be the manifest. The caller's own
    // list stays as it was, because this one is a copy.
    members.insert(members.end() - 1, std::move(added));
    return members;
}
