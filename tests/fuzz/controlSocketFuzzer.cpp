// Whatever a client sends the simulated instrument's control socket: each
// input is one connection's bytes, sent whole, then the answers read to the end.
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "VantorSim.h"

namespace {

std::string g_socketPath;

void RemoveSocketFolder() {
    vantor_sim::stopControlSocket();
    const std::string folder = g_socketPath.substr(0, g_socketPath.rfind('/'));
    ::rmdir(folder.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/vantor-fuzz-XXXXXX";
    if (::mkdtemp(folder) == nullptr)
        return 1;
    g_socketPath = std::string(folder) + "/control.sock";
    std::string why;
    if (!vantor_sim::reset("unpaced") || !vantor_sim::startControlSocket(g_socketPath, &why)) {
        std::fprintf(stderr, "no control socket: %s\n", why.c_str());
        std::abort();
    }
    std::atexit(RemoveSocketFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vantor_sim::reset("unpaced");
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, g_socketPath.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        std::perror("connect");
        std::abort();
    }
    // Answers are read while sending, so that neither side's buffer fills;
    // the server's end of the answers ends the connection.
    size_t sent = 0;
    if (size == 0)
        ::shutdown(fd, SHUT_WR);
    for (;;) {
        pollfd watched{fd, static_cast<short>(POLLIN | (sent < size ? POLLOUT : 0)), 0};
        // A server that stops answering is reported by libFuzzer's -timeout.
        if (::poll(&watched, 1, -1) < 0 && errno != EINTR) {
            std::perror("poll");
            std::abort();
        }
        if (watched.revents & POLLOUT) {
            const ssize_t n = ::send(fd, data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            // A server that hung up on us takes no more.
            sent = n < 0 ? size : sent + static_cast<size_t>(n);
            if (sent == size)
                ::shutdown(fd, SHUT_WR);
        }
        if (watched.revents & (POLLIN | POLLHUP | POLLERR)) {
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR))
                break;
        }
    }
    ::close(fd);
    return 0;
}
