#pragma once
// Checks a stored backup against its manifest, for verify-backup and for a
// restore alike. A backup is whole only when its manifest, SHA256SUMS (in a
// run folder) and what is stored agree exactly: the same names, sizes and
// SHA-256s, nothing missing, nothing more, at least one file; when nothing
// stored is a link or anything but a plain file; and when the manifest's
// own digest agrees with it. Nothing outside the folder or stream given is
// read, and no link is followed.

#include <cstdint>
#include <string>
#include <vector>

#include "jobs/manifest.h"

struct BackupCheck {
    std::string where; // "the folder F" or "the tape T", as the texts say it
    bool manifestRead = false;
    Manifest manifest; // as read, when manifestRead
    // Each thing that disagrees, named, in the order found; a refusal (no
    // manifest, an unfinished run) is the only one.
    std::vector<std::string> disagreements;
    // "<stored> <size> B <sha256> OK" for each file that agrees, in the manifest's order.
    std::vector<std::string> agreeing;
    size_t files = 0; // that agree
    std::uint64_t bytes = 0;

    // Every stored file agrees with the manifest, and nothing else is stored.
    bool FilesAgree() const { return manifestRead && disagreements.empty(); }
    // And the manifest is of the current version, which carries its own digest.
    bool Whole() const { return FilesAgree() && manifest.version >= kManifestVersion; }
};

BackupCheck CheckRunFolder(const std::string& folder);

// Where a restore from tape puts the members as the one pass reads them:
// told of each plain member that comes before the manifest (after the
// checks of its name and type), it may take the member's bytes as they are
// hashed. A raise from it ends the check and reaches the caller.
class TapeMemberSink {
public:
    virtual ~TapeMemberSink() = default;
    // True: the bytes of this member go to Take, then End is called.
    virtual bool Begin(const std::string& name, std::uint64_t size) = 0;
    virtual void Take(const char* data, size_t size) = 0;
    virtual void End(const std::string& sha256, std::uint64_t size) = 0;
};

// For a tape there is no SHA256SUMS; the manifest is the last member.
BackupCheck CheckTapeStream(const std::string& device, TapeMemberSink* sink = nullptr);
