/*
 * Starts a child process with three pipes and talks to it through them. The constructor spawns the
 * child, readLine takes its output line by line while it runs, and finish closes its input, drains
 * both outputs and reaps it. Text that readLine has received but not handed out stays in a buffer,
 * which finish puts in front of the rest.
 */
#include "subprocess.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

std::vector<std::string> childEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        // Variables set for the test process itself must not change how the child's library
        // behaves; only those passed in explicitly get through.
        if (std::strncmp(*entry, "VANTOR_", 7) != 0) {
            entries.emplace_back(*entry);
        }
    }
    for (const auto& [name, value] : extra) {
        entries.push_back(name + "=" + value);
    }
    return entries;
}

// The pointers refer into the given strings, which must outlive them and stay unchanged. The null
// at the end is how posix_spawn finds the end of the list.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

void makePipe(int fds[2]) {
    // Close-on-exec keeps the pipe ends out of the child, where a stray copy of its own input's
    // write end would hide the end of input. The copies made by dup2 do not inherit the flag, so
    // the standard streams stay open.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
}

std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof(buffer))) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

}  // namespace

Subprocess::Subprocess(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& environment) {
    int in[2];
    int out[2];
    int err[2];
    makePipe(in);
    makePipe(out);
    makePipe(err);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<std::string> args = argv;
    std::vector<std::string> env = childEnvironment(environment);
    // The program path is used as given, without a search of PATH. Both pointer lists are
    // temporaries that live until this call returns.
    const int failed = ::posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, pointersTo(args).data(),
                                     pointersTo(env).data());
    // The parent then closes its copies of the child's ends; with a write end still open here,
    // drain would never meet the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    input_ = in[1];
    output_ = out[0];
    errors_ = err[0];
    if (failed != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + argv[0]);
    }
}

Subprocess::~Subprocess() {
    // A child that finish has already reaped has pid -1 and is not waited for again.
    if (pid_ > 0) {
        finish();
    }
    for (int fd : {input_, output_, errors_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::string Subprocess::readLine(int timeoutMs) {
    for (;;) {
        const std::size_t newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        pollfd watched{output_, POLLIN, 0};
        char buffer[4096];
        // The timeout starts afresh for each wait, so it limits silence and not the total time for
        // a line.
        if (::poll(&watched, 1, timeoutMs) <= 0) {
            return {};
        }
        const ssize_t n = ::read(output_, buffer, sizeof(buffer));
        if (n <= 0) {
            return {};
        }
        buffered_.append(buffer, static_cast<std::size_t>(n));
    }
}

void Subprocess::closeInput() {
    if (input_ >= 0) {
        ::close(input_);
        input_ = -1;
    }
}

int Subprocess::finish(std::string* output, std::string* errors) {
    closeInput();
    // Reading to the end of output comes before waitpid, so a child with much to print is not left
    // blocked on a full pipe.
    std::string rest = buffered_ + drain(output_);
    std::string complaints = drain(errors_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    if (output != nullptr) {
        *output = rest;
    }
    if (errors != nullptr) {
        *errors = complaints;
    }
    // A child ended by a signal has no exit code and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

RunResult runProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment) {
    Subprocess child(argv, environment);
    RunResult result{};
    result.exitCode = child.finish(&result.output, &result.errors);
    return result;
}
