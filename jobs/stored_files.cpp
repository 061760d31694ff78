/*
 * Takes a backup's manifest into a BackupCheck and sets the files found beside what it lists.
 * TakeManifest has to run first, since CompareStored works from the manifest it stored. Both
 * report by adding sentences to check.disagreements; files that agree get a line in check.agreeing
 * and are added to the file and byte counts.
 */
#include "jobs/stored_files.h"

#include "jobs/backup_log.h"
#include "jobs/joberror.h"

namespace {

// A run stores each file as its tablespace's folder and its name, both made
// safe; a manifest naming anything else (an absolute path, "..") was not
// written by a run.
bool IsStoredName(const std::string& stored)
{
    // The first '/' divides folder from name, and both halves have to come out of SafeComponent
    // unchanged; "users" without a slash is refused at once.
    const size_t slash = stored.find('/');
    if (slash == std::string::npos)
        return false;
    const std::string folder = stored.substr(0, slash);
    const std::string name = stored.substr(slash + 1);
    return SafeComponent(folder) == folder && SafeComponent(name) == name;
}

} // namespace

bool TakeManifest(BackupCheck& check, const std::string& text, const std::string& procedure)
{
    try {
        check.manifest = ReadManifest(text, check.disagreements);
    } catch (const JobError& failure) {
        check.disagreements.push_back(failure.what());
        return false;
    }
    // Set before the procedure is compared, so it stays true for a manifest that reads but is of
    // another procedure.
    check.manifestRead = true;
    if (check.manifest.procedure != procedure) {
        check.disagreements.push_back("The manifest in " + check.where + " is of a " + check.manifest.procedure +
                                      " run, not of " + procedure + "; nothing was read.");
        return false;
    }
    // The loop goes on after a bad name, so that each one is reported.
    bool stored = true;
    for (const ManifestEntry& entry : check.manifest.entries) {
        if (!IsStoredName(entry.stored)) {
            check.disagreements.push_back("The manifest in " + check.where + " names '" + entry.stored +
                                          "', which is no file a backup run stores; it was not written by a run, "
                                          "and nothing was read.");
            stored = false;
        }
    }
    return stored;
}

void CompareStored(BackupCheck& check, const StoredFiles& found)
{
    const auto say = [&](const std::string& text) { check.disagreements.push_back(text); };
    if (check.manifest.entries.empty())
        say("The manifest lists no file; a backup holds at least one.");
    // A working copy: each manifest entry takes its file out, and what is left at the end is
    // unlisted. An entry listed twice finds nothing the second time and is reported missing.
    StoredFiles unlisted = found;
    for (const ManifestEntry& entry : check.manifest.entries) {
        const std::string name = "'" + entry.stored + "' in " + check.where;
        const auto it = unlisted.find(entry.stored);
        if (it == unlisted.end()) {
            say("'" + entry.stored + "' is listed in the manifest but missing from " + check.where + ".");
            continue;
        }
        const StoredFile file = it->second;
        unlisted.erase(it);
        if (file.named)
            continue;
        // Size goes first because a file whose size disagrees may carry an empty sha256, not
        // having been read.
        if (file.size != entry.size)
            say(name + " differs from the manifest: it is " + std::to_string(file.size) +
                " bytes, the manifest lists " + std::to_string(entry.size) + ".");
        else if (file.sha256 != entry.sha256)
            say(name + " differs from the manifest: its SHA-256 is " + file.sha256 + ", the manifest lists " +
                entry.sha256 + ".");
        else {
            check.agreeing.push_back(entry.stored + " " + std::to_string(entry.size) + " B " + entry.sha256 + " OK");
            check.bytes += entry.size;
            ++check.files;
        }
    }
    for (const auto& [stored, file] : unlisted) {
        if (!file.named)
            say("'" + stored + "' is in " + check.where + " but not in its manifest.");
    }
}
