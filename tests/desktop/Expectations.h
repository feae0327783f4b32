#pragma once
// What a scenario expects of the runner's trace (tests/scenarios/NAME.expect;
// the format is described in desktop/CMakeLists.txt).

#include <optional>
#include <string>
#include <vector>

namespace runnertest {

struct Expectations {
    /// The trace must consist of exactly these lines.
    bool exact = false;
    /// Exit status the runner must give.
    int status = 0;
    /// Extra runner options.
    std::vector<std::string> args;
    /// Texts no trace line may contain.
    std::vector<std::string> absent;
    /// Expected lines, in order.
    std::vector<std::string> lines;
};

/// Reads an .expect text; a bad directive gives an error message instead.
struct ExpectParse {
    std::optional<Expectations> expectations;
    std::string error;
};
[[nodiscard]] ExpectParse parseExpectations(const std::string& text);

/// Whether an expected line matches a trace line: exactly when it starts
/// with a time, otherwise against the part after the trace line's time.
[[nodiscard]] bool lineMatches(const std::string& expected, const std::string& traceLine);

/// Nothing when the trace meets the expectations, else what is wrong.
[[nodiscard]] std::optional<std::string> checkTrace(const Expectations& expectations,
                                                    const std::vector<std::string>& trace);

}  // namespace runnertest
