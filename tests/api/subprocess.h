// Runs the library's command-line tool and helper programs from the tests.
#ifndef VANTOR_TESTS_API_SUBPROCESS_H
#define VANTOR_TESTS_API_SUBPROCESS_H

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

/// A child with pipes to its standard input and output (standard error to a pipe too).
/// The environment is this process's without any VANTOR_ variable, plus `environment`.
class Subprocess {
public:
    Subprocess(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment);
    ~Subprocess();
    Subprocess(const Subprocess&) = delete;
    Subprocess& operator=(const Subprocess&) = delete;

    /// One line of standard output without its newline; empty at end of output or after
    /// `timeoutMs` of silence.
    std::string readLine(int timeoutMs = 10000);
    void closeInput();
    /// Closes the input, collects everything left on the outputs and the exit status.
    int finish(std::string* output = nullptr, std::string* errors = nullptr);

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int errors_ = -1;
    std::string buffered_;
};

struct RunResult {
    int exitCode;
    std::string output;
    std::string errors;
};

/// Runs a program to its end with no input.
RunResult runProgram(const std::vector<std::string>& argv,
                     const std::map<std::string, std::string>& environment);

#endif  // VANTOR_TESTS_API_SUBPROCESS_H
