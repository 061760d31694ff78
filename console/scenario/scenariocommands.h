#pragma once
// What a scenario's "command" line may run. A scenario's command works on
// the player's instance and home only (no --instance of its own) and never
// plays a scenario (one that plays itself would never end). When the player
// made the instance in its scratch folder, every file or folder a command
// writes must lie inside that folder: checked on the path as the file
// system resolves it (its "..", and every link of the part that exists),
// not as it is spelt. A command the player does not know the writes of is
// refused rather than trusted.

#include <string>
#include <vector>

namespace ScenarioCommands {

enum class When {
    Reading, // while the scenario is read: the words alone
    Running, // just before the command runs: the files it reads as well (a backup script's destination)
};

// Empty when the command's words may run; else why not, for a person.
// writesInside: the folder every write must lie in; empty when the player
// was given an instance of the person's own, where only the instance and
// play rules hold.
std::string Refusal(const std::vector<std::string>& words, const std::string& writesInside, When when);

// Whether path (relative to the working folder when it is relative) names a
// place inside folder, or folder itself, once ".." and the links of its
// existing part (a link at its end included, even one that leads nowhere)
// are followed.
bool LiesInside(const std::string& path, const std::string& folder);

// What a person is told of what (an option, a file) that names path outside the scratch folder.
std::string OutsideText(const std::string& what, const std::string& path);

} // namespace ScenarioCommands
