// The gate an authorized_keys line runs: the lines it is sent, and what it
// runs for each (an argument list of its own making) or why it refuses.

#include <gtest/gtest.h>

#include <set>

#include "console/remote/gate.h"
#include "console/remote_fixture.h"

namespace {

// Tests the gate at two levels. The GateTest cases call PlanGate directly with a GateHost built in
// memory, so they compare the planned argument list or the refusal text without starting a
// program. The GateProgramTest case starts the console's gate command with the line in
// SSH_ORIGINAL_COMMAND and checks status, output and error. That second level needs an instance on
// disk, made under the test's own home before the first line is sent.
constexpr const char* kSorvcon = "/usr/bin/sorvcon";

// Builds the host that PlanGate consults. The default registry has one local entry and one for
// another host; a test that is about the registry passes its own text instead.
GateHost Host(const std::string& registryText = "[SALES]\nfolder = /srv/sales\n[PROD@db1]\nhost = db1\n")
{
    GateHost host;
    host.sorvcon = kSorvcon;
    host.readOnly = true;
    host.registry = ParseRegistry(registryText, "/home/sorv/.config/sorv/instances.conf", "/home/sorv");
    host.home = "/home/sorv/.local/share/sorv";
    // Stands in for the disk: a folder holds an instance only when its exact path is in this set.
    // NOPE is in neither the set nor the registry, which is what gets it refused.
    const std::set<std::string> instances = {"/srv/sales", "/home/sorv/.local/share/sorv/instances/DEMO",
                                             "/home/sorv/.local/share/sorv/instances/PROD"};
    // The set is captured by copy because the function outlives this call inside the returned
    // host; a reference would dangle.
    host.holdsInstance = [instances](const std::string& folder) { return instances.count(folder) > 0; };
    return host;
}

// A null refusal marks a line that must run, and only then is runs compared. With a refusal set,
// runs is ignored.
struct GateCase {
    const char* line;
    std::vector<std::string> runs; // the arguments after the program, when it runs
    const char* refusal;           // a part of the refusal, when it refuses
};

TEST(GateTest, RunsWhatItsTableAllowsAndRefusesEverythingElse)
{
    // Must agree with host.home and the paths in Host: the name DEMO is expected to come out as
    // this prefix plus DEMO.
    const std::string home = "/home/sorv/.local/share/sorv/instances/";
    // The expected words show how a line is split: repeated spaces count as one, and
    // --instance=PROD becomes two arguments. Where a line breaks several rules, the refusal also
    // fixes which one is reported: ../../etc fails for its slash, not for being an unknown
    // instance.
    const GateCase cases[] = {
        {.line = "sorvcon --version", .runs = {"--version"}, .refusal = nullptr},
        {.line = "sorvcon --instance DEMO groups", .runs = {"--instance", home + "DEMO", "groups"}, .refusal = nullptr},
        {.line = "sorvcon  --instance=PROD   tablespaces --json",
         .runs = {"--instance", home + "PROD", "tablespaces", "--json"},
         .refusal = nullptr},
        // A registered local name is its folder.
        {.line = "sorvcon --instance SALES groups --json",
         .runs = {"--instance", "/srv/sales", "groups", "--json"},
         .refusal = nullptr},

        {.line = "", .runs = {}, .refusal = "not an interactive login"},
        {.line = "   ", .runs = {}, .refusal = "not an interactive login"},
        {.line = "sorvcon --instance /srv/sales groups", .runs = {}, .refusal = "'/' is not allowed"},
        {.line = "sorvcon --instance ../../etc groups", .runs = {}, .refusal = "'/' is not allowed"},
        {.line = "sorvcon --instance .. groups", .runs = {}, .refusal = "'..' is not an instance name"},
        {.line = "sorvcon --instance -x groups", .runs = {}, .refusal = "'-x' is not an instance name"},
        {.line = "sorvcon --instance DEMO groups; rm -rf ~", .runs = {}, .refusal = "';' is not allowed"},
        {.line = "sorvcon --instance DEMO groups $(id)", .runs = {}, .refusal = "'$' is not allowed"},
        {.line = "sorvcon --instance 'DEMO' groups", .runs = {}, .refusal = "''' is not allowed"},
        {.line = "sorvcon --instance DEMO\ngroups", .runs = {}, .refusal = "the byte 0x0a is not allowed"},
        {.line = "sorvcon\t--version", .runs = {}, .refusal = "the byte 0x09 is not allowed"},
        {.line = "bash -i", .runs = {}, .refusal = "only sorvcon runs here, not bash"},
        {.line = "scp -t .", .runs = {}, .refusal = "only sorvcon runs here, not scp"},
        {.line = "sorvcon groups", .runs = {}, .refusal = "name the instance: sorvcon --instance NAME groups"},
        {.line = "sorvcon --instance DEMO", .runs = {}, .refusal = "no command after --instance DEMO"},
        {.line = "sorvcon --instance DEMO drop-group --group 1 --yes",
         .runs = {},
         .refusal = "the command 'drop-group' is not allowed"},
        {.line = "sorvcon --instance DEMO play x", .runs = {}, .refusal = "the command 'play' is not allowed"},
        {.line = "sorvcon --instance DEMO gate", .runs = {}, .refusal = "the command 'gate' is not allowed"},
        {.line = "sorvcon --instance DEMO groups --trace", .runs = {}, .refusal = "'--trace' is not an option"},
        {.line = "sorvcon --instance DEMO groups --json --json", .runs = {}, .refusal = "--json is given twice"},
        {.line = "sorvcon --version --instance DEMO", .runs = {}, .refusal = "'--version' is not allowed"},
        {.line = "sorvcon --trace --instance DEMO groups", .runs = {}, .refusal = "'--trace' is not allowed"},
        {.line = "sorvcon help", .runs = {}, .refusal = "'help' is not allowed"},
        {.line = "sorvcon --instance NOPE groups", .runs = {}, .refusal = "there is no instance NOPE on this host"},
        // An entry for another host is no folder of this one.
        {.line = "sorvcon --instance PROD@db1 groups", .runs = {}, .refusal = "'@' is not allowed"},
    };
    const GateHost host = Host();
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.line);
        const GatePlan plan = PlanGate(c.line, host);
        if (c.refusal) {
            // A refused plan must carry no arguments at all, so that a caller has nothing to run
            // by mistake.
            EXPECT_TRUE(plan.arguments.empty());
            EXPECT_NE(plan.refusal.find(c.refusal), std::string::npos) << plan.refusal;
            // Matters most for the case with a line break inside: the refusal has to spell that
            // byte as 0x0a instead of repeating it.
            EXPECT_EQ(plan.refusal.find('\n'), std::string::npos) << "a refusal is one line";
            continue;
        }
        EXPECT_EQ(plan.refusal, "");
        // The first argument is the path from the host, not the word sorvcon as the line gave it.
        std::vector<std::string> expected = {kSorvcon};
        expected.insert(expected.end(), c.runs.begin(), c.runs.end());
        // The whole list is compared, so an extra, missing or reordered argument fails too.
        EXPECT_EQ(plan.arguments, expected);
    }
    // 600 characters exceed the limit of 512, and the refusal must name the length rather than the
    // unknown program.
    EXPECT_NE(PlanGate(std::string(600, 'a'), host).refusal.find("longer than 512"), std::string::npos);
}

TEST(GateTest, TheHostsRegistryMapsOnlyItsOwnInstances)
{
    // A name the registry gives to another host is refused, not looked up in the home.
    const GatePlan remote = PlanGate("sorvcon --instance PROD groups", Host("[PROD]\nhost = db2\n"));
    // Host's set does hold a PROD folder under the home, so a fallback to it would give a plan
    // here instead of a refusal.
    EXPECT_NE(remote.refusal.find("registered here as an instance on another host (db2)"), std::string::npos)
        << remote.refusal;
    // DEMO exists under the home as well, yet an unusable entry for it, here with a relative
    // folder, refuses the line.
    const GatePlan broken = PlanGate("sorvcon --instance DEMO groups", Host("[DEMO]\nfolder = relative\n"));
    EXPECT_NE(broken.refusal.find("registry entry for DEMO cannot be used"), std::string::npos) << broken.refusal;
    // Here the text as a whole does not parse, so the refusal speaks of the registry and not of
    // one entry.
    const GatePlan garbled = PlanGate("sorvcon --instance DEMO groups", Host("garbage\n"));
    EXPECT_NE(garbled.refusal.find("registry cannot be used"), std::string::npos) << garbled.refusal;
    // Nothing is needed of the registry to tell the version.
    EXPECT_EQ(PlanGate("sorvcon --version", Host("garbage\n")).refusal, "");
}

class GateProgramTest : public RemoteTest {
protected:
    // The line is placed between single quotes, so it must not contain one itself. ZUNDER_HOME
    // points into the test's temporary folder, which keeps the lookup by name away from the home
    // of whoever runs the tests.
    ConsoleRun Gate(const std::string& line, const std::string& options = "--read-only")
    {
        return Console("gate " + options, "ZUNDER_HOME='" + home() + "' SSH_ORIGINAL_COMMAND='" + line + "'");
    }
    std::string home() const { return (folder / "home").string(); }
};

TEST_F(GateProgramTest, RunsTheListingAndRefusesWithOneLineAndStatus126)
{
    // The home holds the instance the gate finds by its name.
    ASSERT_EQ(Console("--instance '" + home() + "/instances/PROD' init-demo --name PROD").status, 0);
    const ConsoleRun listed = Gate("sorvcon --instance PROD groups --json");
    EXPECT_EQ(listed.status, 0) << listed.err;
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(listed.out.rfind("{\"instance\":\"PROD\",\"groups\":[", 0), 0u) << listed.out;
    EXPECT_EQ(listed.err, "");

    // Empty options leave out --read-only; the version is answered without it.
    const ConsoleRun version = Gate("sorvcon --version", "");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "sorvcon " SORV_VERSION "\n");

    for (const std::string line : {"", "sorvcon --instance PROD drop-group --group 1 --yes",
                                   "sorvcon --instance ../PROD groups", "sorvcon --instance MISSING groups"}) {
        SCOPED_TRACE(line);
        const ConsoleRun refused = Gate(line);
        EXPECT_EQ(refused.status, 126);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err.rfind("sorvcon gate: refused: ", 0), 0u) << refused.err;
        // The first line break must be the last byte. Empty error text would pass this comparison,
        // since both sides become the largest size value, but the prefix check above already fails
        // on it.
        EXPECT_EQ(refused.err.find('\n'), refused.err.size() - 1) << "one line: " << refused.err;
        EXPECT_NE(refused.err.find("(sorvcon " SORV_VERSION ")\n"), std::string::npos) << refused.err;
    }
    // A refused read-only listing created nothing: the demo instance of the home is not made on the way.
    EXPECT_EQ(Gate("sorvcon --instance DEMO groups").status, 126);
    EXPECT_FALSE(std::filesystem::exists(home() + "/instances/DEMO"));
    // A word the gate does not take on the authorized_keys line is refused as well.
    EXPECT_EQ(Gate("sorvcon --version", "--read-write").status, 126);
}

} // namespace
