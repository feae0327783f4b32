#pragma once
// Runs a program (the tavolin runner) as a child process and collects its
// exit status and output, for the runner's tests and the scenario check.

#include <string>
#include <vector>

namespace runnertest {

struct ProcessResult {
    /// Exit status; 128 + signal when it was killed; -1 when it did not start.
    int status = -1;
    std::string out;
    std::string err;
};

/// Runs `argv` (argv[0] a path) with `extraEnv` ("NAME=value") added to the
/// environment (replacing inherited variables of those names), waits for it,
/// and returns what it printed.
[[nodiscard]] ProcessResult runProcess(const std::vector<std::string>& argv,
                                       const std::vector<std::string>& extraEnv = {});

/// The lines of a text, without their line ends.
[[nodiscard]] std::vector<std::string> splitLines(const std::string& text);

/// The whole file, or "" when it cannot be read.
[[nodiscard]] std::string readText(const std::string& path);

}  // namespace runnertest
