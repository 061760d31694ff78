#pragma once
// The backup wizard's last choices for each instance, kept from one run of
// the console to the next in the user's state folder
// (TovUtility::GetStateFolder): one small text file per instance, replaced
// whole when it is written, so that a reader finds the old choices or the
// new ones, never half of each. A file that cannot be read or is damaged is
// passed over with a trace: the wizard then starts afresh.

#include <optional>
#include <string>

#include "backup/sorvbackupchoices.h"

class LumInstance;

namespace BackupChoicesFile {

// The instance's file: <state>/backup/<instance name>-<16 hexadecimal
// digits of the folder's path as the file system resolves it>.
std::string PathFor(const LumInstance& instance);

// The choices kept for the instance, leaving out the tablespaces it no
// longer has; none when none are kept or the file is passed over.
std::optional<SorvBackupChoices> Load(LumInstance& instance);
// Keeps the choices for the instance. A failure is traced: the choices then
// hold for this run of the console only.
void Save(const LumInstance& instance, const SorvBackupChoices& choices);

// The file's text for the instance in folder, and the choices read back
// from such a text: none, with why (and the line), when it is damaged or
// belongs to another folder.
std::string Format(const std::string& folder, const SorvBackupChoices& choices);
std::optional<SorvBackupChoices> Parse(const std::string& text, const std::string& folder, std::string& problem);

} // namespace BackupChoicesFile
