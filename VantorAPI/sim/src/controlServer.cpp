/*
 * Serves line commands over a Unix stream socket from one background thread. start() places the
 * listening socket and makes an eventfd; the ControlServer then owns both and runs serve(), which
 * polls them together with the connected clients. Bytes gather per client until a newline, then
 * the line goes to the handler and its answer goes back. The destructor writes the eventfd to end
 * the loop and joins the thread before closing descriptors. The handler therefore runs on the
 * server's thread, one line at a time.
 */
#include "controlServer.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

namespace vantor_sim::detail {
namespace {

constexpr std::size_t kMaxClients = 8;
// Measured from the last bytes received, not from the last complete line.
constexpr auto kIdleLimit = std::chrono::seconds(30);

// Sole owner of a descriptor, closed on destruction; -1 means it owns none.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Swapping leaves the old descriptor with the source, whose destructor closes it. Erasing from
    // the client vector depends on this: later clients move down and the erased one's descriptor
    // ends up in the element destroyed.
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~UniqueFd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// Reads errno, so it has to be called right after the failing call, before another one overwrites
// it.
std::string failure(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

std::optional<sockaddr_un> socketAddress(const std::string& path) {
    sockaddr_un address{};
    // The terminating NUL must fit as well. Linux gives sun_path 108 bytes, so a path may have at
    // most 107 characters.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        return std::nullopt;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

bool someoneListensAt(const sockaddr_un& address) {
    const UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return probe.get() >= 0 &&
           ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
}

// Only a socket nobody listens on may be removed to make way for ours.
bool clearStaleSocket(const std::string& path, const sockaddr_un& address, std::string& why) {
    struct stat status {};
    // lstat does not follow links, so a symbolic link at the path is judged as itself and refused
    // as no socket, even if it points to one.
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) {
            return true;
        }
        why = failure("cannot inspect " + path);
        return false;
    }
    if (!S_ISSOCK(status.st_mode)) {
        why = path + " exists and is not a socket";
        return false;
    }
    if (someoneListensAt(address)) {
        why = "another process is listening at " + path;
        return false;
    }
    // ENOENT is fine here: the entry went away by itself after the check above, and the path is
    // free either way.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        why = failure("cannot remove the stale socket " + path);
        return false;
    }
    return true;
}

// "sim.sock" gives ".", "/sim.sock" gives "/" and "/run/x/sim.sock" gives "/run/x".
std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A directory only its owner can enter, removed with whatever is left in it.
class PrivateDirectory {
public:
    // It lies beside the target because link() cannot cross file systems. mkdtemp replaces the X's
    // in place; on failure path_ stays empty, which made() reports and the destructor respects.
    explicit PrivateDirectory(const std::string& near) {
        std::string pattern = directoryOf(near) + "/.vantor-sim-XXXXXX";
        if (::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
        }
    }
    ~PrivateDirectory() {
        if (!path_.empty()) {
            ::unlink(entry().c_str());
            ::rmdir(path_.c_str());
        }
    }
    bool made() const { return !path_.empty(); }
    std::string entry() const { return path_ + "/s"; }

private:
    std::string path_;
};

struct PlacedSocket {
    UniqueFd fd;
    dev_t device;
    ino_t inode;
};

// Binds in a private directory, narrows the mode to 0600 and only then links the socket into
// place, so it never appears at `path` with looser permissions; link() never replaces an entry.
std::optional<PlacedSocket> placeSocket(const std::string& path, std::string& why) {
    const std::optional<sockaddr_un> address = socketAddress(path);
    if (!address) {
        why = "socket path is empty or too long: " + path;
        return std::nullopt;
    }
    if (!clearStaleSocket(path, *address, why)) {
        return std::nullopt;
    }
    const PrivateDirectory directory(path);
    const std::optional<sockaddr_un> privateAddress = socketAddress(directory.entry());
    if (!directory.made() || !privateAddress) {
        why = failure("cannot make a private directory beside " + path);
        return std::nullopt;
    }
    // Non-blocking, so that accept4 returns at once if a waiting client has gone between poll and
    // accept.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0 ||
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&*privateAddress), sizeof(*privateAddress)) != 0 ||
        ::chmod(directory.entry().c_str(), 0600) != 0 || ::listen(fd.get(), 8) != 0) {
        why = failure("cannot set up the socket");
        return std::nullopt;
    }
    // The socket already listens at this point, so a client that sees the path can connect. The
    // private name is removed when the directory object goes out of scope; the socket lives on
    // under the linked name.
    if (::link(directory.entry().c_str(), path.c_str()) != 0) {
        why = failure("cannot place the socket at " + path);
        return std::nullopt;
    }
    // Device and inode identify this very socket, so the destructor can tell it from one placed
    // later at the same path.
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        why = failure("cannot inspect " + path);
        return std::nullopt;
    }
    return PlacedSocket{std::move(fd), status.st_dev, status.st_ino};
}

struct Client {
    UniqueFd fd;
    std::string pending;      ///< the line received so far
    bool discarding = false;  ///< the rest of an over-long line is being skipped
    std::chrono::steady_clock::time_point lastHeard;
};

// A partial send counts as failure too. MSG_NOSIGNAL turns a vanished peer into an error return
// instead of a SIGPIPE, which by default would end the whole host process.
bool sendLine(const Client& client, const std::string& text) {
    const std::string line = text + "\n";
    // A client that does not read its answers loses its connection rather than stall the server.
    return ::send(client.fd.get(), line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
           static_cast<ssize_t>(line.size());
}

// An exception leaving the thread's function would call std::terminate, so a throwing handler
// becomes an error answer.
std::string answerSafely(const ControlServer::LineHandler& handler, std::string_view line) {
    try {
        return handler(line);
    } catch (...) {
        return "error: internal failure";
    }
}

// Takes in what the client sent, answering each complete line; false once the client is done.
bool serviceClient(Client& client, const ControlServer::LineHandler& handler) {
    char buffer[4096];
    const ssize_t received = ::recv(client.fd.get(), buffer, sizeof(buffer), MSG_DONTWAIT);
    if (received < 0) {
        // These mean only that nothing could be read now; other errors end the client.
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    }
    if (received == 0) {
        // A last line without its newline still counts: the peer may only have shut its side.
        if (!client.discarding && !client.pending.empty()) {
            sendLine(client, answerSafely(handler, client.pending));
        }
        return false;
    }
    client.lastHeard = std::chrono::steady_clock::now();
    std::string_view data(buffer, static_cast<std::size_t>(received));
    for (;;) {
        const std::size_t newline = data.find('\n');
        const std::string_view piece = data.substr(0, newline);
        if (!client.discarding) {
            // The newline is not counted. With 250 bytes pending, a piece of 10 makes 260, over
            // the limit of 256: the error is sent once, and the rest is skipped up to the next
            // newline, so pending stays bounded.
            if (client.pending.size() + piece.size() > ControlServer::kMaxLineBytes) {
                client.discarding = true;
                client.pending.clear();
                if (!sendLine(client, "error: line too long")) {
                    return false;
                }
            } else {
                client.pending.append(piece);
            }
        }
        // The unfinished line stays in pending until more bytes arrive.
        if (newline == std::string_view::npos) {
            return true;
        }
        if (!client.discarding && !sendLine(client, answerSafely(handler, client.pending))) {
            return false;
        }
        client.discarding = false;
        client.pending.clear();
        data.remove_prefix(newline + 1);
    }
}

void acceptClient(int listenFd, std::vector<Client>& clients) {
    UniqueFd fd(::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (fd.get() < 0) {
        return;
    }
    Client client{std::move(fd), {}, false, std::chrono::steady_clock::now()};
    // The connection is accepted before it is refused, so the client gets a reason instead of
    // waiting in the backlog. It closes when the local client goes out of scope.
    if (clients.size() >= kMaxClients) {
        sendLine(client, "error: too many connections");
        return;
    }
    clients.push_back(std::move(client));
}

}  // namespace

std::unique_ptr<ControlServer> ControlServer::start(const std::string& path, LineHandler handler,
                                                    std::string& why) {
    // Made before the socket is placed, so a failure here leaves nothing at the path to clean up.
    UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (wake.get() < 0) {
        why = failure("cannot make the stop signal");
        return nullptr;
    }
    std::optional<PlacedSocket> placed = placeSocket(path, why);
    if (!placed) {
        return nullptr;
    }
    return std::unique_ptr<ControlServer>(new ControlServer(
        placed->fd.release(), wake.release(), path, placed->device, placed->inode, std::move(handler)));
}

// thread_ is declared last and so is initialised last: serve() starts only once the other members
// are ready.
ControlServer::ControlServer(int listenFd, int wakeFd, std::string path, dev_t device, ino_t inode,
                             LineHandler handler)
    : listenFd_(listenFd),
      wakeFd_(wakeFd),
      path_(std::move(path)),
      device_(device),
      inode_(inode),
      handler_(std::move(handler)),
      thread_([this] { serve(); }) {}

ControlServer::~ControlServer() {
    const std::uint64_t one = 1;
    // An eventfd write fails only when its counter would overflow, which one write cannot do.
    const ssize_t written = ::write(wakeFd_, &one, sizeof(one));
    static_cast<void>(written);
    // Joining comes before the closes; otherwise serve() could poll a descriptor number already
    // reused for something else.
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    struct stat status {};
    if (::lstat(path_.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) && status.st_dev == device_ &&
        status.st_ino == inode_) {
        ::unlink(path_.c_str());
    }
}

void ControlServer::serve() {
    std::vector<Client> clients;
    std::vector<pollfd> watched;
    for (;;) {
        // Slot 0 is the stop signal, slot 1 the listener, and client i sits at i + 2. The list is
        // rebuilt on each pass because clients come and go.
        watched.assign({{wakeFd_, POLLIN, 0}, {listenFd_, POLLIN, 0}});
        for (const Client& client : clients) {
            watched.push_back({client.fd.get(), POLLIN, 0});
        }
        // Without clients there is nothing to time out, so the wait is unlimited. With clients the
        // loop wakes each second, so a silent one is dropped about 30 to 31 seconds after it was
        // last heard.
        const int timeoutMs = clients.empty() ? -1 : 1000;
        if (::poll(watched.data(), watched.size(), timeoutMs) < 0 && errno != EINTR) {
            return;
        }
        if (watched[0].revents != 0) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // Going backwards, an erase shifts only clients already visited, so i + 2 still matches
        // the right poll entry.
        for (std::size_t i = clients.size(); i-- > 0;) {
            const bool keep = watched[i + 2].revents != 0 ? serviceClient(clients[i], handler_)
                                                          : now - clients[i].lastHeard < kIdleLimit;
            if (!keep) {
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Accepting comes last, since a new client has no entry in watched yet. One is taken per
        // pass; poll reports the listener again if more are waiting.
        if ((watched[1].revents & POLLIN) != 0) {
            acceptClient(listenFd_, clients);
        }
    }
}

}  // namespace vantor_sim::detail
