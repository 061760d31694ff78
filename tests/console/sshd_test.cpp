// The whole road to another host, on this one: a loopback sshd with its own
// configuration, host key and authorized_keys, whose key runs the built
// console's gate, reached by the console through the real ssh. It needs
// root (sshd's privilege separation) and sshd; elsewhere it is skipped.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>

#include "console/remote_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSshd = "/usr/sbin/sshd";

// A port nothing listens on now; sshd takes it a moment later.
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = -1;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

bool Answers(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A shell command's exit status.
int Shell(const std::string& command)
{
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The locked marks of the shadow file: sshd (without PAM) turns such an account away.
bool RootIsLocked()
{
    std::ifstream shadow("/etc/shadow");
    for (std::string line; std::getline(shadow, line);) {
        if (line.rfind("root:", 0) == 0)
            return line.compare(5, 1, "!") == 0 || line.compare(5, 5, "*LOCK") == 0;
    }
    return false;
}

class SshdTest : public RemoteTest {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP()
                << "the loopback sshd needs root (its privilege separation); run the tests as root, as CI does";
        if (!fs::exists(kSshd) || !fs::exists("/usr/bin/ssh") || !fs::exists("/usr/bin/ssh-keygen"))
            GTEST_SKIP() << "sshd or ssh is not installed (Debian's openssh-server and openssh-client; "
                            "scripts/install-deps.sh installs them)";
        if (RootIsLocked())
            GTEST_SKIP() << "root's account is locked, so sshd turns it away; usermod -p '*' root unlocks it "
                            "without a password";
        // Debian's sshd does its privilege separation in this folder; no
        // service made it here, since none runs.
        if (!fs::exists("/run/sshd")) {
            ASSERT_EQ(::mkdir("/run/sshd", 0755), 0) << std::strerror(errno);
            m_madeRunFolder = true;
        }
        for (const char* key : {"host_key", "other_host_key", "client_key"})
            ASSERT_EQ(Shell("ssh-keygen -q -t ed25519 -N '' -C sorv-test -f " + Quoted(folder / key)), 0);
        MakeRemoteSide();
        StartSshd();
        MakeConsoleSide();
    }

    void TearDown() override
    {
        if (m_sshd > 0) {
            // The shared connection, if one was left, and the server.
            Shell(Quoted(folder / "bin" / "ssh") +
                  " -O exit -o ControlPath=" + Quoted(folder / "run" / "sorv" / "ssh" / "%C") + " db1 >/dev/null 2>&1");
            ::kill(m_sshd, SIGTERM);
            int status = 0;
            ::waitpid(m_sshd, &status, 0);
        }
        if (m_madeRunFolder)
            ::rmdir("/run/sshd");
    }

    // The host's side: its home with an instance found by name, its registry
    // with one found through it, and the gate on the console's key.
    void MakeRemoteSide()
    {
        // The build's data: ZUNDER_HOME under ctest, else beside the built console.
        const char* given = std::getenv("ZUNDER_HOME");
        const fs::path builtHome = given && *given ? fs::path(given) : fs::path(SORVCON).parent_path().parent_path();
        const fs::path home = folder / "remote-home";
        fs::create_directories(home);
        for (const char* data : {"msg", "sql", "res"})
            fs::copy(builtHome / data, home / data, fs::copy_options::recursive);
        const std::string atHome = "ZUNDER_HOME=" + Quoted(home);
        ASSERT_EQ(
            Console("--instance " + Quoted(home / "instances" / "PROD") + " init-demo --name PROD", atHome).status, 0);
        ASSERT_EQ(Console("--instance " + Quoted(folder / "sales") + " init-demo --name SALES", atHome).status, 0);
        fs::create_directories(folder / "remote-config" / "sorv");
        WriteFileBytes(folder / "remote-config" / "sorv" / "instances.conf",
                       "[SALES]\nfolder = " + (folder / "sales").string() + "\n");
        WriteFileBytes(folder / "authorized_keys",
                       "command=\"" SORVCON " gate --read-only\",restrict " + ReadFileBytes(folder / "client_key.pub"));
    }

    void StartSshd()
    {
        for (int attempt = 0; attempt < 3 && m_sshd <= 0; ++attempt) {
            m_port = FreePort();
            ASSERT_GT(m_port, 0);
            const std::string config = "Port " + std::to_string(m_port) +
                                       "\n"
                                       "ListenAddress 127.0.0.1\n"
                                       "HostKey " +
                                       (folder / "host_key").string() +
                                       "\n"
                                       "PidFile none\n"
                                       "AuthorizedKeysFile " +
                                       (folder / "authorized_keys").string() +
                                       "\n"
                                       "PermitRootLogin prohibit-password\n"
                                       "AllowUsers root\n"
                                       "PasswordAuthentication no\n"
                                       "KbdInteractiveAuthentication no\n"
                                       "UsePAM no\n"
                                       // The test's folders lie below /tmp, which anyone may write.
                                       "StrictModes no\n"
                                       "AllowTcpForwarding no\n"
                                       "X11Forwarding no\n"
                                       "AllowAgentForwarding no\n"
                                       "PrintMotd no\n"
                                       "LogLevel VERBOSE\n"
                                       "SetEnv ZUNDER_HOME=" +
                                       (folder / "remote-home").string() +
                                       " XDG_CONFIG_HOME=" + (folder / "remote-config").string() + "\n";
            WriteFileBytes(folder / "sshd_config", config);
            ASSERT_EQ(Shell(std::string(kSshd) + " -t -f " + Quoted(folder / "sshd_config")), 0)
                << "sshd does not take the test's configuration";
            const std::string configPath = (folder / "sshd_config").string();
            const std::string logPath = (folder / "sshd.log").string();
            std::vector<std::string> words = {kSshd, "-D", "-f", configPath, "-E", logPath};
            std::vector<char*> argv;
            for (std::string& word : words)
                argv.push_back(word.data());
            argv.push_back(nullptr);
            pid_t child = -1;
            ASSERT_EQ(::posix_spawn(&child, kSshd, nullptr, nullptr, argv.data(), environ), 0);
            // Until it listens, or has given up (the port was taken meanwhile).
            for (int i = 0; i < 200; ++i) {
                if (Answers(m_port)) {
                    m_sshd = child;
                    break;
                }
                int status = 0;
                if (::waitpid(child, &status, WNOHANG) == child)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
            if (m_sshd <= 0) {
                ::kill(child, SIGTERM);
                ::waitpid(child, nullptr, 0);
            }
        }
        ASSERT_GT(m_sshd, 0) << "sshd did not start:\n" << ReadFileBytes(folder / "sshd.log");
    }

    // The console's side: its registry, and ssh pointed at the test's own
    // configuration (the user's own ~/.ssh stays out of it).
    void MakeConsoleSide()
    {
        KnownHostKey("host_key.pub");
        WriteFileBytes(folder / "ssh_config", "Host db1\n"
                                              "  HostName 127.0.0.1\n"
                                              "  Port " +
                                                  std::to_string(m_port) +
                                                  "\n"
                                                  "  User root\n"
                                                  "  IdentityFile " +
                                                  (folder / "client_key").string() +
                                                  "\n"
                                                  "  IdentitiesOnly yes\n"
                                                  "  UserKnownHostsFile " +
                                                  (folder / "known_hosts").string() +
                                                  "\n"
                                                  "  GlobalKnownHostsFile /dev/null\n");
        fs::create_directories(folder / "bin");
        WriteFileBytes(folder / "bin" / "ssh",
                       "#!/bin/sh\nexec /usr/bin/ssh -F " + Quoted(folder / "ssh_config") + " \"$@\"\n");
        ::chmod((folder / "bin" / "ssh").c_str(), 0755);
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all);
        WriteRegistry("[PROD@db1]\nhost = db1\n[SALES@db1]\nhost = db1\ninstance = SALES\n");
    }

    // known_hosts holds this key for the test's server (or nothing).
    void KnownHostKey(const std::string& publicKey)
    {
        std::string line;
        if (!publicKey.empty()) {
            const std::string key = ReadFileBytes(folder / publicKey);
            line = "[127.0.0.1]:" + std::to_string(m_port) + " " + key.substr(0, key.rfind(' ')) + "\n";
        }
        WriteFileBytes(folder / "known_hosts", line);
    }

    ConsoleRun Remote(const std::string& arguments, bool shared = false)
    {
        return Console(arguments, "PATH=" + Quoted(folder / "bin") + ":/usr/bin:/bin" +
                                      (shared ? " XDG_RUNTIME_DIR=" + Quoted(folder / "run") : ""));
    }

    std::string Fingerprint(const std::string& publicKey)
    {
        const fs::path out = folder / "fingerprint";
        EXPECT_EQ(Shell("ssh-keygen -lf " + Quoted(folder / publicKey) + " > " + Quoted(out)), 0);
        const std::string line = ReadFileBytes(out);
        const size_t start = line.find("SHA256:");
        return line.substr(start, line.find(' ', start) - start);
    }

    pid_t m_sshd = -1;
    int m_port = -1;
    bool m_madeRunFolder = false;
};

TEST_F(SshdTest, ListsThroughTheGateRefusesWhatItsTableLacksAndNeverAcceptsAnotherHostKey)
{
    // Listed on the host by name, over a connection shared with the next command.
    const ConsoleRun listed = Remote("--instance PROD@db1 groups", true);
    ASSERT_EQ(listed.status, 0) << listed.err << ReadFileBytes(folder / "sshd.log");
    EXPECT_NE(listed.out.find(" UTC:\nRedo log groups of PROD:\n  group 1  size 1024K\n"), std::string::npos)
        << listed.out;
    EXPECT_EQ(listed.err, "");
    EXPECT_FALSE(fs::is_empty(folder / "run" / "sorv" / "ssh")) << "no shared connection was left for the next command";
    // Through the shared connection, and found through the host's own registry.
    const ConsoleRun json = Remote("--instance SALES@db1 tablespaces --json", true);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"instance\":\"SALES\",\"state\":\"OPEN\",", 0), 0u) << json.out;
    EXPECT_NE(Remote("instances").out.find("  PROD@db1  on db1 as PROD\n      ok: 3 redo log groups"),
              std::string::npos);

    // The gate refuses, and says so with the host's version.
    const ConsoleRun refused = Remote("--instance NOPE@db1 groups");
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("NOPE@db1: the console on db1 (sorvcon " SORV_VERSION
                               ") refused sorvcon --instance NOPE groups: there is no instance NOPE on this host."),
              std::string::npos)
        << refused.err;
    // As plain ssh meets it: a path, a shell line and a login each get one line and 126.
    for (const std::string& line :
         {std::string("sorvcon --instance ../sales groups"), std::string("'id; uname'"), std::string("")}) {
        SCOPED_TRACE(line);
        const fs::path err = folder / "plain.err";
        EXPECT_EQ(Shell(Quoted(folder / "bin" / "ssh") + " -T -o BatchMode=yes db1 " + line + " </dev/null 2>" +
                        Quoted(err) + " >/dev/null"),
                  126);
        const std::string said = ReadFileBytes(err);
        EXPECT_EQ(said.rfind("sorvcon gate: refused: ", 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    }

    // Another key for the same address: not contacted, the key it sent shown.
    KnownHostKey("other_host_key.pub");
    const ConsoleRun changed = Remote("--instance PROD@db1 groups");
    EXPECT_EQ(changed.status, 4);
    EXPECT_EQ(changed.out, "");
    EXPECT_NE(changed.err.find("the host key of db1 has changed since it was recorded, so it was not contacted"),
              std::string::npos)
        << changed.err;
    EXPECT_NE(changed.err.find(Fingerprint("host_key.pub")), std::string::npos) << changed.err;

    // No key recorded: not contacted either, and the fingerprint to check is shown.
    KnownHostKey("");
    const ConsoleRun unknown = Remote("--instance PROD@db1 groups");
    EXPECT_EQ(unknown.status, 4);
    EXPECT_NE(unknown.err.find("db1 is not known yet"), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("The host presents ssh-ed25519 " + Fingerprint("host_key.pub")), std::string::npos)
        << unknown.err;
    EXPECT_EQ(ReadFileBytes(folder / "known_hosts"), "") << "a host key was recorded on the way";
}

} // namespace
