#pragma once
// The instances the console knows by name: instances.conf in the user's
// configuration folder, one [NAME] section per instance. A local one names
// its folder; a remote one (often named NAME@HOST) the ssh destination and
// the instance's name there. Nothing secret is kept here: keys, jump hosts
// and timeouts stay in the user's own ssh configuration, which ssh reads.

#include <string>
#include <vector>

// An instance on another host, reached with ssh.
struct RemoteInstance {
    std::string label;    // how the person named it: the registry's section, or NAME@HOST
    std::string host;     // the ssh destination: a host name or an alias of ~/.ssh/config
    std::string user;     // empty: ssh's own choice
    std::string port;     // empty: ssh's own choice
    std::string instance; // its name on that host, which the host's gate maps to a folder
    bool share = true;    // may share one connection with the next commands
};

struct RegistryEntry {
    std::string name;
    int line = 0;       // where its section begins
    std::string folder; // a local instance's folder; empty for a remote one
    RemoteInstance remote;
    std::string problem; // what is wrong with the section ("FILE:LINE: ..."); empty when nothing is
    bool Remote() const { return !remote.host.empty(); }
};

struct Registry {
    std::string path;
    bool exists = false;
    std::vector<RegistryEntry> entries;
    // A fault of the file as a whole (it cannot be read, a section header is
    // broken, a line stands before any section): no name in it can be trusted.
    std::string problem;

    const RegistryEntry* Find(const std::string& name) const;
};

// The registry in text; path names it in problems, userHome stands for a
// folder's leading "~".
Registry ParseRegistry(const std::string& text, const std::string& path, const std::string& userHome);

// ${XDG_CONFIG_HOME:-$HOME/.config}/sorv/instances.conf
std::string RegistryPath();
// The user's registry; without the file an empty one.
Registry LoadRegistry();

// An instance's name as the gate accepts it: letters, digits, '_', '.' and
// '-', starting with a letter or digit, at most 64 characters.
bool IsInstanceName(const std::string& word);
// An ssh destination that ssh cannot read as an option or a user: letters,
// digits, '.', '_', '-', ':' and brackets, not starting with '-'.
bool IsHostName(const std::string& word);

// What --instance VALUE names: a VALUE with a '/' stays a folder; a
// registry name is its entry; NAME@HOST an instance on that host; any other
// word a folder, as it always was.
struct InstanceChoice {
    std::string folder; // a local folder, when not remote
    bool remote = false;
    RemoteInstance target; // when remote
    std::string problem;   // why VALUE names nothing usable
};
InstanceChoice ChooseInstance(const std::string& value, const Registry& registry);
