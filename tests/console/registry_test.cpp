// The registry of instances: what instances.conf says, what a wrong line
// is told as, and what --instance VALUE names with it.

#include <gtest/gtest.h>

#include <cstdlib>

#include "console/remote/registry.h"
#include "console/remote_fixture.h"

namespace {

// The parser gets this path beside the text and puts it at the head of its problems. The tests
// hand over the text themselves, so no such file has to exist.
constexpr const char* kPath = "/home/dba/.config/sorv/instances.conf";

// Fixes the path and the home folder, so a ~ in the text becomes /home/dba whoever runs the tests.
Registry Parse(const std::string& text) { return ParseRegistry(text, kPath, "/home/dba"); }

TEST(RegistryTest, NoFileIsAnEmptyRegistryThatSaysWhereItWouldBe)
{
    // The folder is new and empty, so there is no sorv/instances.conf in it. The variable is
    // needed only while LoadRegistry runs and is taken away before the checks.
    TempDir config;
    ::setenv("XDG_CONFIG_HOME", config.str().c_str(), 1);
    const Registry registry = LoadRegistry();
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(registry.exists);
    EXPECT_TRUE(registry.entries.empty());
    // A missing file is no fault: the registry is empty, yet it knows the path where a file would
    // be read.
    EXPECT_EQ(registry.problem, "");
    EXPECT_EQ(registry.path, config.str() + "/sorv/instances.conf");
    // A folder name without a '/' stays a folder when nothing is registered.
    EXPECT_EQ(ChooseInstance("i", registry).folder, "i");
}

TEST(RegistryTest, ReadsALocalAndARemoteEntry)
{
    // The text mixes what a hand-written file may hold: comments on their own and after a value,
    // an empty line, Windows line ends on two lines, indented keys, and an equals sign with and
    // without spaces around it.
    const Registry registry = Parse("# the instances of this console\n"
                                    "[DEMO]                # local\n"
                                    "folder = ~/.local/share/sorv/instances/DEMO\n"
                                    "\n"
                                    "[PROD@db1]\r\n"
                                    "host = db1   # an alias of ~/.ssh/config\r\n"
                                    "user = sorv\n"
                                    "port = 2222\n"
                                    "share = no\n"
                                    "[SALES@db2]\n"
                                    "  host=db2.example.org\n"
                                    "  instance = SALES_2\n");
    ASSERT_EQ(registry.problem, "");
    ASSERT_EQ(registry.entries.size(), 3u);

    const RegistryEntry* demo = registry.Find("DEMO");
    ASSERT_NE(demo, nullptr);
    EXPECT_EQ(demo->problem, "");
    EXPECT_FALSE(demo->Remote());
    EXPECT_EQ(demo->folder, "/home/dba/.local/share/sorv/instances/DEMO");

    const RegistryEntry* prod = registry.Find("PROD@db1");
    ASSERT_NE(prod, nullptr);
    EXPECT_EQ(prod->problem, "");
    EXPECT_EQ(prod->line, 5);
    EXPECT_EQ(prod->remote.host, "db1");
    EXPECT_EQ(prod->remote.user, "sorv");
    // The port is kept as text, not as a number.
    EXPECT_EQ(prod->remote.port, "2222");
    EXPECT_EQ(prod->remote.instance, "PROD") << "the name before '@' unless instance = says otherwise";
    EXPECT_FALSE(prod->remote.share);

    const RegistryEntry* sales = registry.Find("SALES@db2");
    ASSERT_NE(sales, nullptr);
    // The host = line decides where to connect, not the db2 after the '@' in the name.
    EXPECT_EQ(sales->remote.host, "db2.example.org");
    EXPECT_EQ(sales->remote.instance, "SALES_2");
    // What an entry leaves out has a fixed meaning: no user is an empty string, and share is on
    // unless the entry says no, as PROD does above.
    EXPECT_EQ(sales->remote.user, "");
    EXPECT_TRUE(sales->remote.share);
}

// One faulty file with the part of the message it must give. The flag tells where the test looks
// for that message: in the registry as a whole or in its first entry.
struct BadRegistry {
    const char* what;
    const char* text;
    bool wholeFile; // no name in the file can be trusted
    const char* says;
};

TEST(RegistryTest, AWrongLineIsToldWithItsLineAndWhatToWrite)
{
    // A fault inside a section spoils that entry alone, while a fault in the headers, or a line
    // before the first one, spoils the file. A wrong line is told by its own number. A fault of
    // the section as a whole, such as both kinds of key or neither, is told at its header, hence
    // the :1: for [PROD]. Port 70000 is past 65535, the highest there is, and a host that starts
    // with a dash would be read by ssh as an option.
    const BadRegistry cases[] = {
        {.what = "unknown key",
         .text = "[PROD@db1]\nhost = db1\nidentity = ~/.ssh/id_prod\n",
         .wholeFile = false,
         .says = ":3: unknown key 'identity'; the keys are folder"},
        {.what = "no equals sign",
         .text = "[PROD@db1]\nhost db1\n",
         .wholeFile = false,
         .says = ":2: 'host db1' is not KEY = VALUE."},
        {.what = "both kinds",
         .text = "[PROD]\nfolder = /srv/prod\nhost = db1\n",
         .wholeFile = false,
         .says = ":1: [PROD] has both folder = and host ="},
        {.what = "neither kind", .text = "[PROD]\n", .wholeFile = false, .says = ":1: [PROD] needs folder ="},
        {.what = "relative folder",
         .text = "[PROD]\nfolder = prod\n",
         .wholeFile = false,
         .says = ":2: folder = needs an absolute path"},
        {.what = "remote key on a local entry",
         .text = "[PROD]\nfolder = /srv/prod\nport = 22\n",
         .wholeFile = false,
         .says = "is local (folder =)"},
        {.what = "bad port",
         .text = "[PROD@db1]\nhost = db1\nport = 70000\n",
         .wholeFile = false,
         .says = ":3: port = takes a port number"},
        {.what = "host read as an option",
         .text = "[PROD@db1]\nhost = -oProxyCommand=x\n",
         .wholeFile = false,
         .says = ":2: host = takes an ssh destination"},
        {.what = "key given twice",
         .text = "[PROD@db1]\nhost = db1\nhost = db2\n",
         .wholeFile = false,
         .says = ":3: host is given twice"},
        {.what = "empty value",
         .text = "[PROD@db1]\nhost =\n",
         .wholeFile = false,
         .says = ":2: host = needs a value."},
        {.what = "line before any section",
         .text = "host = db1\n[PROD@db1]\nhost = db1\n",
         .wholeFile = true,
         .says = ":1: 'host = db1' stands before any [NAME] section."},
        {.what = "broken header",
         .text = "[PROD@db1\nhost = db1\n",
         .wholeFile = true,
         .says = ":1: '[PROD@db1' is not a section header"},
        {.what = "a name with a path in it",
         .text = "[../PROD]\nfolder = /srv\n",
         .wholeFile = true,
         .says = "is not a section header"},
        {.what = "section twice",
         .text = "[PROD@db1]\nhost = db1\n[PROD@db1]\nhost = db1\n",
         .wholeFile = true,
         .says = ":3: [PROD@db1] is there twice (first on line 1)."},
    };
    for (const BadRegistry& bad : cases) {
        SCOPED_TRACE(bad.what);
        const Registry registry = Parse(bad.text);
        // The middle branch is there because front() of an empty vector is undefined. A case that
        // gives no entry then fails with a readable text.
        const std::string problem = bad.wholeFile              ? registry.problem
                                    : registry.entries.empty() ? std::string("(no entry)")
                                                               : registry.entries.front().problem;
        EXPECT_NE(problem.find(bad.says), std::string::npos) << problem;
        // rfind from position 0 can match only at the very start, so this asks whether the problem
        // begins with the file's path.
        EXPECT_EQ(problem.rfind(kPath, 0), 0u) << problem;
        // Whatever the fault, the name is not used as it stands.
        const InstanceChoice choice = ChooseInstance("PROD@db1", registry);
        // The local cases are called PROD, so PROD@db1 is not in their registry. It is then an
        // ordinary NAME@HOST that may be used without complaint, and there is no refusal to check.
        // With a fault of the whole file the name is refused in any case.
        if (bad.wholeFile || registry.Find("PROD@db1")) {
            EXPECT_NE(choice.problem, "") << "a broken entry was used";
        }
        // A folder is never looked up, so no fault of the file stands in its way.
        EXPECT_EQ(ChooseInstance("./PROD", registry).folder, "./PROD");
    }
}

TEST(RegistryTest, InstanceValueNamesAFolderAnEntryOrAHost)
{
    // One local entry, one remote entry whose instance differs from its name, and one with an
    // unknown key. The broken entry must not keep the other two from being used.
    const Registry registry = Parse("[DEMO]\nfolder = /srv/demo\n"
                                    "[PROD@db1]\nhost = db1\nuser = sorv\ninstance = P1\n"
                                    "[BROKEN@db1]\nhost = db1\nkey = x\n");
    struct Case {
        const char* value;
        const char* folder; // local, or null
        const char* host;   // remote, or null
        const char* instance;
        const char* problem; // a part of the refusal, or null
    };
    // The rows follow the order in which a value is understood. A '/' makes it a folder even if an
    // entry has that name, as ./DEMO shows. Then a registered name counts, so DEMO becomes
    // /srv/demo. A name that is not registered is a folder without '@' and NAME@HOST with it,
    // provided the host does not start with a dash. BROKEN@db1 has a usable form, but its faulty
    // entry is reported instead of being bypassed.
    const Case cases[] = {
        {.value = "/srv/other", .folder = "/srv/other", .host = nullptr, .instance = nullptr, .problem = nullptr},
        {.value = "./DEMO", .folder = "./DEMO", .host = nullptr, .instance = nullptr, .problem = nullptr},
        {.value = "DEMO", .folder = "/srv/demo", .host = nullptr, .instance = nullptr, .problem = nullptr},
        {.value = "scratch", .folder = "scratch", .host = nullptr, .instance = nullptr, .problem = nullptr},
        {.value = "PROD@db1", .folder = nullptr, .host = "db1", .instance = "P1", .problem = nullptr},
        {.value = "SALES@db9", .folder = nullptr, .host = "db9", .instance = "SALES", .problem = nullptr},
        {.value = "SALES@-oProxyCommand=x",
         .folder = nullptr,
         .host = nullptr,
         .instance = nullptr,
         .problem = "neither in the registry nor NAME@HOST"},
        {.value = "BROKEN@db1",
         .folder = nullptr,
         .host = nullptr,
         .instance = nullptr,
         .problem = "unknown key 'key'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const InstanceChoice choice = ChooseInstance(c.value, registry);
        if (c.problem) {
            EXPECT_NE(choice.problem.find(c.problem), std::string::npos) << choice.problem;
            // After a refusal the other fields of the choice mean nothing here and are not looked
            // at.
            continue;
        }
        EXPECT_EQ(choice.problem, "");
        // The kind of choice follows from the row: one that expects a host has to be remote, the
        // others local.
        EXPECT_EQ(choice.remote, c.host != nullptr);
        if (c.folder) {
            EXPECT_EQ(choice.folder, c.folder);
        }
        if (c.host) {
            EXPECT_EQ(choice.target.host, c.host);
            EXPECT_EQ(choice.target.instance, c.instance);
            // The label is the value as it was typed. For PROD@db1 it stays so although the
            // instance there is P1.
            EXPECT_EQ(choice.target.label, c.value);
        }
    }
    // Checked apart from the table, which has no column for the user. It shows that the rest of
    // the entry reaches the target along with the host.
    EXPECT_EQ(ChooseInstance("PROD@db1", registry).target.user, "sorv");
}

// Adds nothing to RemoteTest; it only gives the tests below a suite name of their own.
class RegistryCompletionTest : public RemoteTest {};

TEST_F(RegistryCompletionTest, CompletionOffersTheRegistrysNamesAndALocalOnesGroups)
{
    // The instance has to be there before the registry names it, as completing its groups reads
    // them from that folder.
    ASSERT_EQ(Console("--instance '" + (folder / "local").string() + "' init-demo").status, 0);
    WriteRegistry("[LOCAL]\nfolder = " + (folder / "local").string() + "\n[PROD@db1]\nhost = db1\n");
    // An empty word is completed with every registered name. With PR the names are narrowed to
    // those that begin so, while the <files> line stays, because a folder may be meant too.
    EXPECT_EQ(Console("complete --instance ''").out, "<files>\nLOCAL\nPROD@db1\n");
    EXPECT_EQ(Console("complete --instance PR").out, "<files>\nPROD@db1\n");
    // LOCAL is looked up in the registry first, and the groups offered are then those of the demo
    // instance in its folder.
    EXPECT_EQ(Console("complete --instance LOCAL drop-group --group ''").out, "1\n2\n3\n");
    // Another host is not asked (no ssh is on this PATH) and offers nothing.
    EXPECT_EQ(Console("complete --instance PROD@db1 drop-group --group ''", "PATH=/nonexistent").out, "");
}

} // namespace
