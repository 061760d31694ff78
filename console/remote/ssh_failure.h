#pragma once
// What a DBA reads when ssh gave no result. ssh tells its own failures only
// by exit status 255 and an English line on standard error (OpenSSH's
// messages are not translated), so each known line is turned into what
// happened and what to do.

#include <string>
#include <vector>

#include "console/remote/ssh_client.h"

// What ssh was asked again after a failure, to say more about it.
struct SshFindings {
    std::string hostKey;           // the key an unknown host presents ("ssh-ed25519 SHA256:...")
    std::vector<std::string> keys; // the key files ssh offers the host, of those that exist
};

// The sentence for a run that gave no result; the console's status goes to *status.
std::string DescribeSshFailure(const RemoteInstance& target, const std::string& command, const SshSettings& settings,
                               const SshRun& run, const SshFindings& findings, int* status);

// The lines of text that are not empty, without a carriage return at their end.
std::vector<std::string> SshOutputLines(const std::string& text);
// The first line of text holding what, or empty.
std::string SshLineWith(const std::string& text, const std::string& what);
