// The tape check: the stream is read once, member by member, in the order
// written. A member that is a link or anything but a plain file, or whose
// name is absolute or climbs with "..", is named and its data never read;
// the manifest is the last member a run writes.

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "bdf/backupdefinition.h"
#include "jobs/backup_check.h"
#include "jobs/joberror.h"
#include "jobs/sha256.h"
#include "jobs/stored_files.h"

namespace {

// A manifest is small; this bounds what a planted one makes the check hold in memory.
constexpr std::uint64_t kLargestManifest = 256u << 20;

// archive_error_string gives null when no error text is set, and a std::string must not be built
// from null.
std::string Reason(archive* handle)
{
    const char* reason = archive_error_string(handle);
    return reason ? reason : "no reason given";
}

// Compares whole path components, not substrings: "a/../b" climbs out, while "a..b/c" does not.
bool ClimbsOut(const std::string& name)
{
    for (size_t start = 0; start <= name.size();) {
        // Without a further '/', find gives npos, which min cuts to the name's length; the last
        // component is still compared, and end + 1 then ends the loop.
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

std::string KindOf(unsigned int type)
{
    switch (type) {
    case AE_IFDIR:
        return "a folder";
    case AE_IFIFO:
        return "a pipe";
    case AE_IFSOCK:
        return "a socket";
    case AE_IFCHR:
    case AE_IFBLK:
        return "a device";
    default:
        return "of no type a tar stream gives";
    }
}

// Why a member is none a run writes, or empty.
std::string Refusal(archive_entry* entry, const std::string& name)
{
    // The order matters: the name is judged first, and a hard link is looked for before the type,
    // since such an entry can still carry a plain file's type.
    if (name.empty())
        return "has no name that can be read; it was not read.";
    if (name.front() == '/')
        return "has an absolute name, but a run stores every file under its tablespace's folder; it was not read.";
    if (ClimbsOut(name))
        return "climbs out of the stream with '..'; it was not read.";
    if (const char* target = archive_entry_hardlink(entry))
        return "is a hard link to '" + std::string(target) + "'; a run stores no link, and it was not followed.";
    const unsigned int type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
        const char* target = archive_entry_symlink(entry);
        return "is a symbolic link to '" + std::string(target ? target : "") +
               "'; a run stores no link, and it was not followed.";
    }
    if (type != AE_IFREG)
        return "is " + KindOf(type) + ", not a plain file; it was not read.";
    return {};
}

} // namespace

// Each member goes through Refusal, is hashed as it is read and is kept in found; only after the
// last header is found held against the manifest. Faults in the stream are collected in
// check.disagreements rather than thrown, so a caller must look there.
BackupCheck CheckTapeStream(const std::string& device, TapeMemberSink* sink)
{
    BackupCheck check;
    check.where = "the tape " + device;
    const auto say = [&](const std::string& text) { check.disagreements.push_back(text); };
    archive* reader = archive_read_new();
    if (!reader)
        throw std::bad_alloc();
    // Frees the reader on every way out, the early returns included.
    const std::unique_ptr<archive, int (*)(archive*)> owned(reader, archive_read_free);
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, device.c_str(), 10240) != ARCHIVE_OK) {
        say("The tape '" + device + "' cannot be read: " + Reason(reader) + ".");
        return check;
    }
    StoredFiles found;
    std::optional<std::string> manifest;
    std::vector<char> buffer(kCopyChunk);
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // ARCHIVE_WARN still gives a usable entry. Any other status ends the loop, and whether it was
    // the proper end is judged after it.
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK || status == ARCHIVE_WARN) {
        const char* pathname = archive_entry_pathname(entry);
        const std::string name = pathname ? pathname : "";
        const std::string member = "The member '" + name + "' of " + check.where;
        if (const std::string refused = Refusal(entry, name); !refused.empty()) {
            say(member + " " + refused);
            // named marks a member already reported. Its data is passed over when the next header
            // is asked for.
            found[name].named = true;
            continue;
        }
        // This comes before the name is looked at, so a second MANIFEST is reported here too and
        // cannot replace the first.
        if (manifest) {
            say(member + " comes after its manifest, which a run writes last.");
            found[name].named = true;
            continue;
        }
        Sha256 hash;
        StoredFile stored;
        std::string text;
        // Without a sink, or when Begin declines, the member is still read and hashed. A negative
        // size in the header is passed as 0, since the cast would turn it into a huge number.
        const bool taken =
            sink && name != "MANIFEST" &&
            sink->Begin(name, static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(entry))));
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader, buffer.data(), buffer.size())) > 0) {
            hash.Update(buffer.data(), static_cast<size_t>(got));
            stored.size += static_cast<std::uint64_t>(got);
            // The size already counts this chunk, so text never grows past the limit. An oversized
            // manifest is still read to its end, which lets the message below give its full size.
            if (name == "MANIFEST" && stored.size <= kLargestManifest)
                text.append(buffer.data(), static_cast<size_t>(got));
            if (taken)
                sink->Take(buffer.data(), static_cast<size_t>(got));
        }
        // A sink that accepted this member gets no End for it, so End arrives only after a
        // complete read.
        if (got < 0) {
            say("The tape '" + device + "' could not be read at '" + name + "': " + Reason(reader) + ".");
            return check;
        }
        stored.sha256 = hash.HexDigest();
        if (taken)
            sink->End(stored.sha256, stored.size);
        if (name == "MANIFEST" && stored.size > kLargestManifest) {
            say(member + " is " + std::to_string(stored.size) + " bytes, far more than a run writes.");
            return check;
        }
        if (name == "MANIFEST") {
            manifest = std::move(text);
        } else if (found.count(name)) {
            // The first copy's size and hash stay in found; only the mark is added.
            say("'" + name + "' is in " + check.where + " twice.");
            found[name].named = true;
        } else {
            found[name] = stored;
        }
    }
    // A broken end does not return here: if the manifest was already read, the files are still
    // compared and further disagreements are added to this one.
    if (status != ARCHIVE_EOF)
        say("The tape '" + device + "' ends before its end of archive: " + Reason(reader) +
            ". The run that wrote it did not finish.");
    // The optional tells a missing manifest from an empty one, which goes on to TakeManifest.
    if (!manifest) {
        say("The tape '" + device +
            "' holds no MANIFEST member, so the run that wrote it did not finish; it is not a whole backup.");
        return check;
    }
    if (TakeManifest(check, *manifest, std::string(CopyProcedureName(CopyProcedure::ToTape))))
        CompareStored(check, found);
    return check;
}
