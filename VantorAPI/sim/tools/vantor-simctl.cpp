// vantor-simctl COMMAND [ARGUMENT...]: sends one command to the simulated instrument's control
// socket (the path in VANTOR_SIM_CONTROL) and prints its answer. Exits 0 on an answer that is
// not an error, 1 on an "error:" answer, 2 when it cannot ask at all. It talks only to a socket
// of the same user, and only to a program of the same user listening on it.
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kAnsweredOk = 0;
constexpr int kAnsweredError = 1;
constexpr int kCannotAsk = 2;
// Passed to poll for each byte, so it limits the silence between bytes, not the time for the whole
// answer.
constexpr int kAnswerTimeoutMs = 10000;

// Returns the exit code so that main can report and leave in one statement.
int complain(const std::string& message) {
    std::fprintf(stderr, "vantor-simctl: %s\n", message.c_str());
    return kCannotAsk;
}

// Arguments are joined with single spaces, so the shell's quoting is lost: "fw" "1.20" and "fw
// 1.20" send the same line.
std::string joined(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        line += (i > 1 ? " " : "") + std::string(argv[i]);
    }
    return line;
}

// Returns a connected descriptor that the caller must close, or -1 with errno saying why.
int connectTo(const std::string& path) {
    sockaddr_un address{};
    // A path as long as the array is refused too, because the copy below includes the terminating
    // null.
    if (path.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // Closing may overwrite errno, and main prints the reason the connection failed.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Why the path is not a socket of this user's, or empty when it is.
std::string notOurSocket(const std::string& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        return "cannot connect to " + path + ": " + std::strerror(errno);
    }
    if (S_ISLNK(status.st_mode)) {
        return "refusing to talk to " + path + ": it is a symbolic link, not the socket itself";
    }
    if (!S_ISSOCK(status.st_mode)) {
        return "refusing to talk to " + path + ": it is not a socket";
    }
    if (status.st_uid != ::geteuid()) {
        return "refusing to talk to " + path + ": it belongs to user " + std::to_string(status.st_uid) +
               ", not to you (user " + std::to_string(::geteuid()) + ")";
    }
    return {};
}

// The same for the program listening there: the file's owner need not be the listener.
std::string notOurPeer(int fd, const std::string& path) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
        return "cannot tell who listens at " + path + ": " + std::strerror(errno);
    }
    if (peer.uid != ::geteuid()) {
        return "refusing to talk to " + path + ": the program listening there runs as user " +
               std::to_string(peer.uid) + ", not as you (user " + std::to_string(::geteuid()) + ")";
    }
    return {};
}

bool sendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // A stream socket may take only part of the text, hence the loop. MSG_NOSIGNAL makes a
        // closed peer an error return instead of a SIGPIPE that would end the program.
        const ssize_t n = ::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads up to the first newline; false when the instrument hangs up or goes quiet first.
bool receiveLine(int fd, std::string& line) {
    char c = 0;
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, kAnswerTimeoutMs) <= 0 || ::recv(fd, &c, 1, 0) != 1) {
            return false;
        }
        if (c == '\n') {
            return true;
        }
        line += c;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: vantor-simctl COMMAND [ARGUMENT]\n"
                     "commands: plug, unplug, sleep, wake, short, overcurrent, comm-error, fw X.YY, state\n");
        return kCannotAsk;
    }
    const char* path = std::getenv("VANTOR_SIM_CONTROL");
    if (path == nullptr || *path == '\0') {
        return complain("VANTOR_SIM_CONTROL is not set; set it to the control socket of the running program");
    }
    if (const std::string refusal = notOurSocket(path); !refusal.empty()) {
        return complain(refusal);
    }
    const int fd = connectTo(path);
    if (fd < 0) {
        return complain("cannot connect to " + std::string(path) + ": " + std::strerror(errno));
    }
    if (const std::string refusal = notOurPeer(fd, path); !refusal.empty()) {
        ::close(fd);
        return complain(refusal);
    }
    std::string answer;
    const bool answered = sendAll(fd, joined(argc, argv) + "\n") && receiveLine(fd, answer);
    ::close(fd);
    if (!answered) {
        return complain("no answer from " + std::string(path));
    }
    std::printf("%s\n", answer.c_str());
    return answer.rfind("error:", 0) == 0 ? kAnsweredError : kAnsweredOk;
}
