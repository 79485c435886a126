// The control socket from outside: its permissions, the lines it takes and refuses, the files
// it will and will not replace, vantor-simctl, and the socket a program gets at load time.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simTestSupport.h"
#include "subprocess.h"

namespace {

namespace fs = std::filesystem;

// The structure starts zeroed and at most size - 1 bytes are copied, so the path always ends in a
// null byte. A longer path would be cut, so tests must keep theirs short.
sockaddr_un addressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    return address;
}

// A blocking client for one connection. The constructor does not fail the test when it cannot
// connect; tests that care ask connected(). The object owns the descriptor and closes it at its
// end, which is also how a test hangs up.
class ControlClient {
public:
    explicit ControlClient(const std::string& path) : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        const sockaddr_un address = addressOf(path);
        connected_ = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~ControlClient() { ::close(fd_); }

    bool connected() const { return connected_; }
    // MSG_NOSIGNAL turns a connection closed by the other side into a failed send; without it,
    // SIGPIPE would end the whole test program.
    void send(const std::string& bytes) {
        ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Closes only the sending half: the server sees the end of input, while its answers can still
    // be read.
    void finishSending() { ::shutdown(fd_, SHUT_WR); }
    /// The next answer line; empty when none comes within a generous time.
    std::string answer() {
        // Looks in the buffer before reading, because one recv may bring several answers. From
        // "ok\nok\n" the first call returns "ok" and leaves the second for the next call.
        for (;;) {
            const std::size_t newline = received_.find('\n');
            if (newline != std::string::npos) {
                std::string line = received_.substr(0, newline);
                received_.erase(0, newline + 1);
                return line;
            }
            pollfd watched{fd_, POLLIN, 0};
            char buffer[4096];
            // The 5 seconds apply to each wait for more bytes, not to the line as a whole.
            if (::poll(&watched, 1, 5000) <= 0) {
                return {};
            }
            const ssize_t n = ::recv(fd_, buffer, sizeof(buffer), 0);
            // Zero means that the server closed the connection. An unfinished line stays in the
            // buffer and is not returned.
            if (n <= 0) {
                return {};
            }
            received_.append(buffer, static_cast<std::size_t>(n));
        }
    }

private:
    int fd_;
    bool connected_ = false;
    std::string received_;
};

class ControlSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vantor_sim::reset(""));
        // mkdtemp writes the chosen name over the X's in place, so the string must be modifiable
        // and holds the real directory afterwards.
        std::string pattern = (fs::temp_directory_path() / "vantor-api-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        directory = pattern;
        socketPath = (directory / "control.sock").string();
    }
    // The socket is stopped first, while its directory still exists. This also covers tests that
    // leave it running.
    void TearDown() override {
        vantor_sim::stopControlSocket();
        fs::remove_all(directory);
    }

    // Not part of SetUp, because several tests must first put something else at socketPath or hand
    // the path to another program.
    void startSocket() {
        std::string why;
        ASSERT_TRUE(vantor_sim::startControlSocket(socketPath, &why)) << why;
    }

    fs::path directory;
    std::string socketPath;
};

TEST_F(ControlSocketTest, TheSocketIsTheOwnersAloneAndAnswersEachLine) {
    startSocket();
    struct stat status {};
    // lstat looks at the path itself, so a symbolic link to a socket would not pass.
    ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(status.st_uid, ::getuid());
    // The directory was empty before, so the only entry allowed is the socket; a leftover lock or
    // temporary file would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1)
        << "nothing is left beside it";

    ControlClient client(socketPath);
    ASSERT_TRUE(client.connected());
    client.send("state\n");
    EXPECT_EQ(nlohmann::json::parse(client.answer())["power"], "on");
    // Three commands in one send, one of them ending in a carriage return and newline, must give
    // three answers in order.
    client.send("sleep\nfw 1.30\r\nstate\n");
    EXPECT_EQ(client.answer(), "ok");
    EXPECT_EQ(client.answer(), "ok");
    const nlohmann::json state = nlohmann::json::parse(client.answer());
    EXPECT_EQ(state["power"], "off");
    EXPECT_EQ(state["fw"], 1.3);
}

TEST_F(ControlSocketTest, BadLinesAreRefusedAndChangeNothing) {
    startSocket();
    const std::string before = vantor_sim::command("state");
    ControlClient client(socketPath);
    ASSERT_TRUE(client.connected());
    client.send(std::string(300, 'a') + "\n");
    EXPECT_EQ(client.answer(), "error: line too long");
    client.send(std::string(300, ' ') + "sleep\n");
    EXPECT_EQ(client.answer(), "error: line too long") << "a command hidden past the limit is not run";
    // These bytes have no newline, so "unplug" is the tail of the same overlong line and must not
    // run. A second answer for it would be read by the next check in place of "unknown command".
    client.send(std::string(100000, 'x'));
    client.send("unplug\n");
    EXPECT_EQ(client.answer(), "error: line too long") << "one answer for one long line";
    // The length is given because the bytes include a null, at which a string built from the bare
    // literal would end.
    client.send(std::string("\xff\xfe\x00\x01", 4) + "\n");
    EXPECT_EQ(client.answer(), "error: unknown command");
    client.send("fw 1.2.3\n");
    EXPECT_EQ(client.answer().rfind("error: ", 0), 0u);
    client.send("state\n");
    EXPECT_EQ(client.answer(), before) << "the connection still works, and nothing changed";
}

TEST_F(ControlSocketTest, ALineMayArriveInPiecesAndTheLastNeedsNoNewline) {
    startSocket();
    ControlClient client(socketPath);
    ASSERT_TRUE(client.connected());
    client.send("sl");
    client.send("eep\nfw 1.");
    // Waiting for this answer proves that the first line was put together from its pieces while
    // "fw 1." is still incomplete and must be kept.
    EXPECT_EQ(client.answer(), "ok");
    client.send("44");
    // The end of input stands in for the missing newline, so "fw 1.44" is still carried out and
    // answered.
    client.finishSending();
    EXPECT_EQ(client.answer(), "ok");
    const nlohmann::json state = simState();
    EXPECT_EQ(state["power"], "off");
    EXPECT_EQ(state["fw"], 1.44);
}

TEST_F(ControlSocketTest, TooManyConnectionsAreTurnedAway) {
    startSocket();
    // Held by pointer because each client closes its descriptor when destroyed; copies made while
    // the vector grows would close it too early.
    std::vector<std::unique_ptr<ControlClient>> clients;
    for (int n = 0; n < 8; ++n) {
        clients.push_back(std::make_unique<ControlClient>(socketPath));
        // A connect can succeed while it still waits in the kernel's queue. Only an answer shows
        // that the server has taken the client in, so that all eight places are really filled.
        clients.back()->send("state\n");
        ASSERT_FALSE(clients.back()->answer().empty());
    }
    ControlClient extra(socketPath);
    // The ninth client sends nothing: the refusal comes unasked.
    EXPECT_EQ(extra.answer(), "error: too many connections");
    clients.pop_back();
    ControlClient next(socketPath);
    next.send("wake\n");
    EXPECT_EQ(next.answer(), "ok") << "a freed place is taken again";
}

TEST_F(ControlSocketTest, AFileInTheWayIsNeverReplaced) {
    { std::ofstream(socketPath) << "precious"; }
    std::string why;
    EXPECT_FALSE(vantor_sim::startControlSocket(socketPath, &why));
    EXPECT_NE(why.find("not a socket"), std::string::npos) << why;
    std::ifstream file(socketPath);
    std::string content;
    file >> content;
    EXPECT_EQ(content, "precious");
}

TEST_F(ControlSocketTest, ALiveSocketOfAnotherProgramIsLeftAlone) {
    // The test itself plays the other program, with a socket that the library did not make.
    const int other = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(socketPath);
    ASSERT_EQ(::bind(other, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(other, 1), 0);
    std::string why;
    EXPECT_FALSE(vantor_sim::startControlSocket(socketPath, &why));
    EXPECT_NE(why.find("another process"), std::string::npos) << why;
    // Nobody calls accept here; the kernel completes a connect as long as the listener's queue has
    // room.
    EXPECT_TRUE(ControlClient(socketPath).connected()) << "the other program still listens";
    ::close(other);
}

TEST_F(ControlSocketTest, AStaleSocketIsReplaced) {
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(socketPath);
    // bind creates the file and closing the descriptor does not remove it, which leaves a socket
    // that refuses connections, as a crashed program would.
    ASSERT_EQ(::bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    ::close(stale);
    startSocket();
    ControlClient client(socketPath);
    client.send("state\n");
    EXPECT_FALSE(client.answer().empty());
}

TEST_F(ControlSocketTest, StoppingRemovesTheSocketButNotWhatTookItsPlace) {
    startSocket();
    vantor_sim::stopControlSocket();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath)));

    startSocket();
    const std::string replacement = (directory / "other").string();
    { std::ofstream(replacement) << "kept"; }
    // The rename puts a regular file in the socket's place in one step while the server still
    // runs. Stopping must therefore look at what is there now instead of just deleting its path.
    ASSERT_EQ(std::rename(replacement.c_str(), socketPath.c_str()), 0);
    vantor_sim::stopControlSocket();
    EXPECT_TRUE(fs::is_regular_file(socketPath));
}

TEST_F(ControlSocketTest, SimctlSendsOneCommandAndPrintsTheAnswer) {
    startSocket();
    const std::map<std::string, std::string> environment{{"VANTOR_SIM_CONTROL", socketPath}};
    const RunResult sleep = runProgram({VANTOR_SIMCTL, "sleep"}, environment);
    EXPECT_EQ(sleep.exitCode, 0);
    EXPECT_EQ(sleep.output, "ok\n");
    const RunResult firmware = runProgram({VANTOR_SIMCTL, "fw", "1.40"}, environment);
    EXPECT_EQ(firmware.exitCode, 0);
    const RunResult state = runProgram({VANTOR_SIMCTL, "state"}, environment);
    EXPECT_EQ(state.exitCode, 0);
    const nlohmann::json parsed = nlohmann::json::parse(state.output);
    EXPECT_EQ(parsed["power"], "off");
    EXPECT_EQ(parsed["fw"], 1.4);

    // A command refused by the simulator exits with 1 and its answer goes to standard output; the
    // next test covers 2, for when it could not be asked.
    const RunResult refused = runProgram({VANTOR_SIMCTL, "bogus"}, environment);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.output, "error: unknown command\n");
}

TEST_F(ControlSocketTest, SimctlSaysWhyItCannotAsk) {
    const RunResult unset = runProgram({VANTOR_SIMCTL, "state"}, {});
    EXPECT_EQ(unset.exitCode, 2);
    EXPECT_NE(unset.errors.find("VANTOR_SIM_CONTROL"), std::string::npos) << unset.errors;

    const RunResult nobody = runProgram({VANTOR_SIMCTL, "state"}, {{"VANTOR_SIM_CONTROL", socketPath}});
    EXPECT_EQ(nobody.exitCode, 2);
    EXPECT_NE(nobody.errors.find("cannot connect"), std::string::npos) << nobody.errors;

    // Nothing listens at the path here either, yet the message must be about the missing command.
    const RunResult bare = runProgram({VANTOR_SIMCTL}, {{"VANTOR_SIM_CONTROL", socketPath}});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_NE(bare.errors.find("usage"), std::string::npos) << bare.errors;
}

// A socket bound by this user whose listener then runs as `uid`: the file is ours, its
// listener is not. Only root can make one.
class ListenerOfAnotherUser {
public:
    // The child binds, drops its user and then listens; the parent waits for its report, so
    // listening() is settled once the constructor returns.
    ListenerOfAnotherUser(const std::string& path, uid_t uid) {
        int ready[2];
        if (::pipe(ready) != 0) {
            return;
        }
        const sockaddr_un address = addressOf(path);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            // The order matters. Binding first leaves the file to the present user, and listening
            // last gives the socket the new user's credentials, since Linux records those at
            // listen. The group goes before the user, because without root it could no longer be
            // changed.
            const bool listening =
                ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0 && ::listen(fd, 4) == 0;
            const char answer = listening ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            ::pause();
            ::_exit(0);
        }
        ::close(ready[1]);
        // The parent has closed its own writing end, so a child that dies without reporting makes
        // the read return 0 instead of blocking, and the answer stays '0'.
        char answer = '0';
        listening_ = pid_ > 0 && ::read(ready[0], &answer, 1) == 1 && answer == '1';
        ::close(ready[0]);
    }
    ~ListenerOfAnotherUser() {
        // The check also matters after a failed fork: kill with -1 would signal every process this
        // user may signal.
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool listening() const { return listening_; }

private:
    pid_t pid_ = -1;
    bool listening_ = false;
};

TEST_F(ControlSocketTest, SimctlTalksOnlyToASocketAndAProgramOfItsOwnUser) {
    const std::map<std::string, std::string> environment{{"VANTOR_SIM_CONTROL", socketPath}};
    // Sends unplug because its effect would show in the state. Each refusal must exit with 2 and
    // print no answer; the returned error text tells the cases apart.
    const auto refusal = [&] {
        const RunResult run = runProgram({VANTOR_SIMCTL, "unplug"}, environment);
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_EQ(run.output, "") << "nothing was asked";
        return run.errors;
    };

    { std::ofstream(socketPath) << "not a socket"; }
    EXPECT_NE(refusal().find("is not a socket"), std::string::npos);
    fs::remove(socketPath);

    // The link leads to a working socket of the same user, so the link itself is the only reason
    // left to refuse.
    const std::string real = (directory / "real.sock").string();
    std::string why;
    ASSERT_TRUE(vantor_sim::startControlSocket(real, &why)) << why;
    fs::create_symlink(real, socketPath);
    EXPECT_NE(refusal().find("is a symbolic link"), std::string::npos) << "a link can be swapped under us";
    fs::remove(socketPath);
    vantor_sim::stopControlSocket();

    if (::geteuid() != 0) {
        GTEST_SKIP() << "sockets of another user can only be made as root";
    }
    const uid_t nobody = 65534;
    startSocket();
    // Only the file changes hands; the listener is still this process. The last case below is the
    // reverse, with our file and a foreign listener.
    ASSERT_EQ(::chown(socketPath.c_str(), nobody, nobody), 0);
    EXPECT_NE(refusal().find("belongs to user 65534, not to you"), std::string::npos);
    EXPECT_TRUE(nlohmann::json::parse(vantor_sim::command("state"))["attached"].get<bool>())
        << "the instrument was not told to unplug";
    vantor_sim::stopControlSocket();
    // Clears the path for the next bind, which fails if anything is there; removing a path that is
    // already gone is no error.
    fs::remove(socketPath);

    const ListenerOfAnotherUser other(socketPath, nobody);
    ASSERT_TRUE(other.listening());
    EXPECT_NE(refusal().find("the program listening there runs as user 65534"), std::string::npos);
}

TEST_F(ControlSocketTest, AProgramGetsItsOptionsAndSocketWhenTheLibraryLoadsAndLosesThemAtExit) {
    // The child process gets its settings only through the environment. Its first line is the
    // state, in which each option given here is checked, and its second is a count of recorded
    // calls.
    Subprocess host({VANTOR_SIM_HOST}, {{"VANTOR_SIM", "absent,fw=0.95,seed=9,speed=4,noise=0.01,unpaced"},
                                        {"VANTOR_SIM_CONTROL", socketPath}});
    const nlohmann::json state = nlohmann::json::parse(host.readLine());
    EXPECT_FALSE(state["attached"].get<bool>());
    EXPECT_EQ(state["fw"], 0.95);
    EXPECT_EQ(state["sim"]["seed"], 9);
    EXPECT_EQ(state["sim"]["speed"], 4.0);
    EXPECT_EQ(state["sim"]["noise"], 0.01);
    EXPECT_TRUE(state["sim"]["unpaced"].get<bool>());
    EXPECT_EQ(host.readLine(), "0") << "nothing is recorded until a test asks for it";

    struct stat status {};
    ASSERT_EQ(::lstat(socketPath.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::map<std::string, std::string> environment{{"VANTOR_SIM_CONTROL", socketPath}};
    // The command goes from one separate program to another, and turns the instrument started as
    // absent into an attached one.
    EXPECT_EQ(runProgram({VANTOR_SIMCTL, "plug"}, environment).output, "ok\n");
    const RunResult after = runProgram({VANTOR_SIMCTL, "state"}, environment);
    EXPECT_TRUE(nlohmann::json::parse(after.output)["attached"].get<bool>());

    // The host must have ended before the path is checked, as its socket is removed only on the
    // way out.
    EXPECT_EQ(host.finish(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath))) << "the socket goes when the library unloads";
}

TEST_F(ControlSocketTest, BadLoadTimeSettingsAreReportedAndIgnored) {
    { std::ofstream(socketPath) << "precious"; }
    // "absent" is valid and comes before the bad speed, yet the instrument must show as attached:
    // one bad option discards the whole string. The file at the socket path is likewise only
    // reported, and the host still exits with 0.
    Subprocess host({VANTOR_SIM_HOST},
                    {{"VANTOR_SIM", "absent,speed=fast"}, {"VANTOR_SIM_CONTROL", socketPath}});
    const nlohmann::json state = nlohmann::json::parse(host.readLine());
    EXPECT_TRUE(state["attached"].get<bool>()) << "the defaults stand";
    std::string output;
    std::string errors;
    EXPECT_EQ(host.finish(&output, &errors), 0);
    EXPECT_NE(errors.find("ignoring VANTOR_SIM: speed"), std::string::npos) << errors;
    EXPECT_NE(errors.find("not a socket"), std::string::npos) << errors;
    EXPECT_TRUE(fs::is_regular_file(socketPath));
}

}  // namespace
