/*
 * Turns an .expect text into an Expectations value and compares that value with a recorded trace.
 * Parsing goes through the text once, sorts each line into comment, directive or expected line,
 * and gives up at the first bad directive. Checking looks for forbidden texts first, then either
 * walks both lists in step or searches forward through the trace. Both ways compare lines through
 * lineMatches, so time prefixes are handled alike, and no state is kept between calls.
 */
#include "Expectations.h"

#include <cctype>
#include <charconv>
#include <sstream>

namespace runnertest {

namespace {

/// "12.345 " at the start: the trace's time field.
std::size_t timePrefixLength(const std::string& line) {
    std::size_t i = 0;
    if (i < line.size() && line[i] == '-') ++i;
    const std::size_t digits = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) ++i;
    // The size test comes before line[i] is read and keeps line[i + 4] in range too. For "1.033
    // scene" i is 1 and the result is 6; "1.03 x" has only two decimals and gives 0.
    if (i == digits || i + 5 > line.size() || line[i] != '.') return 0;
    for (std::size_t k = 1; k <= 3; ++k)
        if (!std::isdigit(static_cast<unsigned char>(line[i + k]))) return 0;
    if (line[i + 4] != ' ') return 0;
    return i + 5;
}

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

}  // namespace

ExpectParse parseExpectations(const std::string& text) {
    Expectations ex;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string t = trimmed(line);
        // A '#' opens a comment only when it stands alone or a space follows, so a line such as
        // "#5" is kept as an expected line.
        if (t.empty() || t == "#" || t.rfind("# ", 0) == 0) continue;
        if (t.rfind("#!", 0) == 0) {
            std::istringstream words(t.substr(2));
            std::string directive;
            words >> directive;
            std::string rest;
            std::getline(words, rest);
            rest = trimmed(rest);
            if (directive == "exact" && rest.empty()) {
                ex.exact = true;
            } else if (directive == "status") {
                int status = -1;
                const auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
                // Requiring p to reach the end refuses trailing text: "2x" parses as 2 but stops
                // at the x. An empty value fails through ec.
                if (ec != std::errc() || p != rest.data() + rest.size() || status < 0 || status > 255)
                    return {std::nullopt, "line " + std::to_string(number) + ": #! status needs 0..255"};
                ex.status = status;
            } else if (directive == "args") {
                std::istringstream args(rest);
                for (std::string a; args >> a;) ex.args.push_back(a);
            } else if (directive == "absent" && !rest.empty()) {
                ex.absent.push_back(rest);
            } else {
                // Also reached by a known directive in the wrong form, such as "#! exact now" or
                // "#! absent" without a text.
                return {std::nullopt, "line " + std::to_string(number) + ": unknown directive \"" + t + "\""};
            }
            continue;
        }
        // The untrimmed line is stored, so leading and trailing blanks count in the comparison.
        ex.lines.push_back(line);
    }
    return {ex, {}};
}

bool lineMatches(const std::string& expected, const std::string& traceLine) {
    if (timePrefixLength(expected) > 0) return expected == traceLine;
    const std::size_t skip = timePrefixLength(traceLine);
    // Compares the whole rest of the line, so a mere prefix of it does not match. Without a time
    // field skip is 0.
    return traceLine.compare(skip, std::string::npos, expected) == 0;
}

std::optional<std::string> checkTrace(const Expectations& ex, const std::vector<std::string>& trace) {
    for (const auto& text : ex.absent)
        for (const auto& line : trace)
            if (line.find(text) != std::string::npos) return "the trace has \"" + text + "\" in: " + line;
    if (ex.exact) {
        // Runs to the end of the longer list, so a surplus on either side is reported.
        for (std::size_t i = 0; i < ex.lines.size() || i < trace.size(); ++i) {
            if (i >= trace.size())
                return "the trace ends before expected line " + std::to_string(i + 1) + ": " + ex.lines[i];
            if (i >= ex.lines.size()) return "the trace goes on after the expected lines: " + trace[i];
            if (!lineMatches(ex.lines[i], trace[i]))
                return "trace line " + std::to_string(i + 1) + " is\n  " + trace[i] + "\nexpected\n  " + ex.lines[i];
        }
        return std::nullopt;
    }
    // Each expected line takes the earliest match after the previous one. That leaves the most
    // trace for the lines still to come, so a valid in-order match is never missed.
    std::size_t at = 0;
    for (std::size_t i = 0; i < ex.lines.size(); ++i) {
        while (at < trace.size() && !lineMatches(ex.lines[i], trace[at])) ++at;
        if (at == trace.size())
            return "expected line " + std::to_string(i + 1) + " not found" +
                   (i > 0 ? " after \"" + ex.lines[i - 1] + "\"" : std::string()) + ":\n  " + ex.lines[i];
        ++at;
    }
    return std::nullopt;
}

}  // namespace runnertest
