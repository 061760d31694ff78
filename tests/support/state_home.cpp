// Linked into every test program: what the console remembers from run to
// run (the backup wizard's choices) lives in a state folder of the
// program's own, given to the programs it starts as well, so that a test
// never sees the person's choices nor another test's, and nothing is left
// behind. A program that wants another folder sets XDG_STATE_HOME itself.

#include <cstdlib>

#include "support/tempdir.h"

namespace {

struct StateHome {
    TempDir folder;
    StateHome() { ::setenv("XDG_STATE_HOME", folder.str().c_str(), 1); }
};

const StateHome g_stateHome;

} // namespace
