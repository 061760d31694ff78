#pragma once
// The gate: what an authorized_keys line runs for the console's key,
//
//     command="sorvcon gate --read-only",restrict ssh-ed25519 AAAA...
//
// It reads the command the other side asked for (SSH_ORIGINAL_COMMAND), the
// line a person would type on this host, and runs it only when its table
// allows it, with an argument list of its own making: no shell ever reads
// the line, a name never becomes a path the caller chose, and an empty line
// (an interactive login) is refused.

#include <functional>
#include <string>
#include <vector>

#include "console/remote/registry.h"

struct GateHost {
    std::string sorvcon; // this host's own console program
    bool readOnly = true;
    Registry registry; // this user's, of which only local entries count here
    std::string home;  // the console's home; an unregistered NAME is <home>/instances/NAME
    std::function<bool(const std::string& folder)> holdsInstance;
};

struct GatePlan {
    std::vector<std::string> arguments; // the program and its words; empty when refused
    std::string refusal;                // one line saying why, when refused
};

// What the gate does with line on host; reads nothing but its arguments
// and what holdsInstance answers.
GatePlan PlanGate(const std::string& line, const GateHost& host);

// The status the gate exits with when it refuses: the shell's "cannot
// run", never 255, which ssh keeps for its own failures.
inline constexpr int kGateRefused = 126;
