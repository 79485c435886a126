// The control socket: a Unix stream socket, readable and writable by its owner only, that
// answers one line per command line.
#ifndef VANTOR_SIM_CONTROL_SERVER_H
#define VANTOR_SIM_CONTROL_SERVER_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace vantor_sim::detail {

class ControlServer {
public:
    using LineHandler = std::function<std::string(std::string_view line)>;

    /// Lines longer than this are refused with an error answer and not run.
    static constexpr std::size_t kMaxLineBytes = 256;

    /// Listens at `path`. A stale socket left there is replaced; anything else (a file, a live
    /// socket) is left alone and the server not started. Null, with `why`, when it cannot start.
    static std::unique_ptr<ControlServer> start(const std::string& path, LineHandler handler,
                                                std::string& why);

    /// Stops serving and removes the socket, if the path still names it.
    ~ControlServer();

    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

private:
    ControlServer(int listenFd, int wakeFd, std::string path, dev_t device, ino_t inode, LineHandler handler);
    void serve();

    int listenFd_;
    int wakeFd_;
    std::string path_;
    dev_t device_;
    ino_t inode_;
    LineHandler handler_;
    std::thread thread_;
};

}  // namespace vantor_sim::detail

#endif  // VANTOR_SIM_CONTROL_SERVER_H
