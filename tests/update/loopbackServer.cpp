/*
 * Answers HTTP requests on the loopback interface from a thread of its own, one connection at a
 * time. The constructor opens the listener and starts the thread; Serve accepts a client, Handle
 * reads its request and replies or stays silent, and Serve closes it. The waits last at most 50
 * ms, so the stop flag and deadline are seen soon. The counters are atomic because tests read them
 * while the thread runs.
 */
#include "loopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace {

const char* Reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        default:
            return "Status";
    }
}

// send may take only part of the data, so the loop goes on from the first unsent byte.
bool SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
        // that would end the test process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

bool Expired(std::chrono::steady_clock::time_point deadline) {
    return std::chrono::steady_clock::now() > deadline;
}

}  // namespace

LoopbackServer::LoopbackServer(int status, std::string body, std::chrono::seconds lifetime)
    : status_(status), body_(std::move(body)), deadline_(std::chrono::steady_clock::now() + lifetime) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port; getsockname then tells which, for Url().
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 8) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("loopback server: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
    // Started last, since Serve uses the listener at once.
    thread_ = std::thread([this] { Serve(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    // The listener is closed only after the join, as the thread may still be polling it.
    thread_.join();
    ::close(listener_);
}

std::string LoopbackServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackServer::Serve() {
    // At most a few dozen connections in a test; each waits in 50 ms steps.
    for (int accepted = 0; accepted < 64 && !stop_ && !Expired(deadline_);) {
        pollfd wait{listener_, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++accepted;
        Handle(client);
        ::close(client);
        ++closed_;
    }
}

void LoopbackServer::Handle(int client) {
    std::string request;
    char buffer[4096];
    // The blank line ending the headers may arrive split over two reads, so the whole text so far
    // is searched.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536 && !stop_ &&
           !Expired(deadline_)) {
        pollfd wait{client, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            return;
        request.append(buffer, static_cast<size_t>(n));
    }
    ++requests_;
    if (status_ == 0) {
        // Holds the connection open without a word until the client gives up.
        while (!stop_ && !Expired(deadline_)) {
            pollfd wait{client, POLLIN, 0};
            // Data that still arrives is dropped; 0 or less from recv means the client has closed
            // or the connection failed.
            if (::poll(&wait, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0)
                return;
        }
        return;
    }
    SendAll(client, "HTTP/1.1 " + std::to_string(status_) + " " + Reason(status_) +
                        "\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                        std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" + body_);
}
