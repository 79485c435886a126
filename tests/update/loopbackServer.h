// A small HTTP server on 127.0.0.1 for update-check tests: answers every
// request with one fixed response, or never answers at all. It stops by
// itself when destroyed, and in any case after its lifetime.
#ifndef VANTOR_LOOPBACK_SERVER_H
#define VANTOR_LOOPBACK_SERVER_H

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

class LoopbackServer {
public:
    /// `status` 0 means: accept the connection, read the request and never answer.
    LoopbackServer(int status, std::string body, std::chrono::seconds lifetime = std::chrono::seconds(60));
    ~LoopbackServer();

    /// http://127.0.0.1:port/path
    std::string Url(const std::string& path = "/appcast.xml") const;
    /// Requests received so far.
    int Requests() const { return requests_; }
    /// Connections the client has closed (or that ended) so far.
    int Closed() const { return closed_; }

private:
    void Serve();
    void Handle(int client);

    int status_;
    std::string body_;
    std::chrono::steady_clock::time_point deadline_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::atomic<int> closed_{0};
    std::thread thread_;
};

#endif  // VANTOR_LOOPBACK_SERVER_H
