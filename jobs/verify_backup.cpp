/*
 * Checks a backup after it was written, either in its run folder or as a tar stream on a tape.
 * Both ways collect the size and SHA-256 of what they really read in a map keyed by stored name,
 * and Compare holds that map against the manifest. The folder way reads the manifest first and
 * then looks for the files it names; the tape way hashes each member as it passes and has the
 * manifest only at the end. Refusals, and any JobError from parsing or hashing, come back as a
 * report whose ok stays false.
 */
#include "jobs/verify_backup.h"

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "jobs/backup_log.h"
#include "jobs/joberror.h"
#include "jobs/manifest.h"
#include "jobs/sha256.h"

namespace fs = std::filesystem;

namespace {

// What was measured while reading one file, as against the size and hash its ManifestEntry states.
struct Stored {
    std::uint64_t size = 0;
    std::string sha256;
};

// Compares what was found with what the manifest lists; the report says the first difference.
VerifyReport Compare(const Manifest& manifest, std::map<std::string, Stored> found, const std::string& where)
{
    VerifyReport report;
    for (const ManifestEntry& entry : manifest.entries) {
        const auto it = found.find(entry.stored);
        if (it == found.end()) {
            report.problem = "'" + entry.stored + "' is listed in the manifest but missing from " + where + ".";
            return report;
        }
        if (it->second.size != entry.size || it->second.sha256 != entry.sha256) {
            report.problem = "'" + entry.stored + "' in " + where + " differs from the manifest (" +
                             std::to_string(it->second.size) + " bytes, SHA-256 " + it->second.sha256 + "; listed " +
                             std::to_string(entry.size) + " bytes, " + entry.sha256 + ").";
            return report;
        }
        report.lines.push_back(entry.stored + " " + std::to_string(entry.size) + " B " + entry.sha256 + " OK");
        report.bytes += entry.size;
        ++report.files;
        // Taking out each match leaves only unlisted names at the end. It also means that a name
        // listed twice counts as missing the second time.
        found.erase(it);
    }
    // Only a tape can get here: for a folder, the map is filled from the manifest's own entries,
    // so nothing unlisted is ever in it. The map is sorted, so the name reported is the first in
    // byte order.
    if (!found.empty()) {
        report.problem = "'" + found.begin()->first + "' is in " + where + " but not in its manifest.";
        return report;
    }
    report.ok = true;
    return report;
}

std::string Reason(archive* handle)
{
    // libarchive gives null when it has recorded no message, and a std::string must not be built
    // from null.
    const char* reason = archive_error_string(handle);
    return reason ? reason : "no reason given";
}

VerifyReport Refused(const std::string& problem)
{
    VerifyReport report;
    report.problem = problem;
    return report;
}

// A run stores each file as its tablespace's folder and its name, both made
// safe; a manifest naming anything else (an absolute path, "..") was not
// written by a run, and verifying never reads outside the folder given.
bool IsStoredName(const std::string& stored)
{
    // The first slash divides the two parts: "USERS/users01.dbf" gives "USERS" and "users01.dbf".
    // Each part must come through SafeComponent unchanged, which is the test for a name already
    // made safe.
    const size_t slash = stored.find('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = stored.substr(0, slash);
    const std::string name = stored.substr(slash + 1);
    return SafeComponent(folder) == folder && SafeComponent(name) == name;
}

} // namespace

VerifyReport VerifyRunFolder(const std::string& folder)
{
    // With an error code given, is_directory answers false on a failure instead of throwing, so a
    // path that cannot be examined is refused just like one that is no folder.
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return Refused("'" + folder + "' is not a folder. Give the run folder of a backup.");
    // Either mark is enough to refuse the folder. This comes before MANIFEST is opened, so that
    // the person learns the run was unfinished and not merely that a file is absent.
    if (fs::path(folder).filename().string().ends_with(".incomplete") ||
        fs::exists(fs::path(folder) / "MANIFEST.partial"))
        return Refused("'" + folder +
                       "' is the folder of a run that did not finish; it is not a whole backup. "
                       "Its MANIFEST.partial lists the files that were verified.");
    std::ifstream in(fs::path(folder) / "MANIFEST", std::ios::binary);
    if (!in)
        return Refused("'" + folder + "' holds no MANIFEST, so it is not the folder of a finished backup run.");
    std::stringstream text;
    text << in.rdbuf();
    try {
        const Manifest manifest = ParseManifest(text.str());
        // All names are checked before the first file is opened, so one bad name refuses the whole
        // manifest with no listed file read.
        for (const ManifestEntry& entry : manifest.entries) {
            if (!IsStoredName(entry.stored))
                return Refused("The MANIFEST of '" + folder + "' names '" + entry.stored +
                               "', which is no file a backup run stores; it was not written by a run, and nothing "
                               "was read.");
        }
        std::map<std::string, Stored> found;
        for (const ManifestEntry& entry : manifest.entries) {
            const fs::path path = fs::path(folder) / entry.stored;
            // A link planted in the folder is not followed: it counts as missing.
            if (!fs::is_regular_file(fs::symlink_status(path, error)))
                continue; // reported as missing
            // Should file_size fail, it returns the largest value of its type, which Compare then
            // shows as a difference in size. A file that cannot be read makes Sha256OfFile raise
            // JobError, which ends the check in the handler below.
            found[entry.stored] = {static_cast<std::uint64_t>(fs::file_size(path, error)), Sha256OfFile(path.string())};
        }
        return Compare(manifest, std::move(found), "the folder " + folder);
    } catch (const JobError& failure) {
        return Refused(failure.what());
    }
}

VerifyReport VerifyTapeStream(const std::string& device)
{
    archive* reader = archive_read_new();
    if (!reader)
        throw std::bad_alloc();
    // From here the reader is freed on every return and exception; the raw pointer is kept only
    // for the calls.
    const std::unique_ptr<archive, int (*)(archive*)> owned(reader, archive_read_free);
    // Only plain tar is enabled, with no decompression filter, so a compressed stream is not
    // recognised.
    archive_read_support_format_tar(reader);
    if (archive_read_open_filename(reader, device.c_str(), 10240) != ARCHIVE_OK)
        return Refused("The tape '" + device + "' cannot be read: " + Reason(reader) + ".");
    std::map<std::string, Stored> found;
    std::string manifestText;
    bool hasManifest = false;
    std::vector<char> buffer(kCopyChunk);
    archive_entry* entry = nullptr;
    int status = ARCHIVE_OK;
    // A tape is read once, front to back: the data of each member must be used up here, before the
    // next header. Any status other than ARCHIVE_OK ends the loop, and the test after it tells a
    // proper end from a failure.
    while ((status = archive_read_next_header(reader, &entry)) == ARCHIVE_OK) {
        const std::string name = archive_entry_pathname(entry);
        Sha256 hash;
        Stored stored;
        std::string text;
        la_ssize_t got = 0;
        while ((got = archive_read_data(reader, buffer.data(), buffer.size())) > 0) {
            hash.Update(buffer.data(), static_cast<size_t>(got));
            stored.size += static_cast<std::uint64_t>(got);
            // The manifest is the one member whose text is kept; the others are only hashed, so
            // memory does not grow with the size of the datafiles.
            if (name == "MANIFEST")
                text.append(buffer.data(), static_cast<size_t>(got));
        }
        if (got < 0)
            return Refused("The tape '" + device + "' could not be read at '" + name + "': " + Reason(reader) + ".");
        stored.sha256 = hash.HexDigest();
        if (name == "MANIFEST") {
            hasManifest = true;
            manifestText = std::move(text);
        } else if (hasManifest) {
            // The manifest has to be the last member, because it speaks for everything before it.
            return Refused("The tape '" + device + "' has the member '" + name + "' after its manifest.");
        } else {
            found[name] = stored;
        }
    }
    // Only ARCHIVE_EOF means that the archive's own end was reached. This is tested before the
    // manifest, so a broken stream is reported with libarchive's reason.
    if (status != ARCHIVE_EOF)
        return Refused("The tape '" + device + "' ends before its end of archive: " + Reason(reader) +
                       ". The run that wrote it did not finish.");
    if (!hasManifest)
        return Refused("The tape '" + device +
                       "' holds no MANIFEST member, so the run that wrote it did not "
                       "finish; it is not a whole backup.");
    try {
        return Compare(ParseManifest(manifestText), std::move(found), "the tape " + device);
    } catch (const JobError& failure) {
        return Refused(failure.what());
    }
}
