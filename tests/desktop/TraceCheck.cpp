// Checks a trace that another player of the scenarios wrote (the browser
// build plays them in Chromium) by the same rules as scenario_check.
//   trace_check args EXPECT                 the runner options the scenario
//                                           asks for, one a line
//   trace_check check EXPECT TRACE STATUS   whether a run that exited with
//                                           STATUS and wrote TRACE passes
// Exit status 0 when it passes, 1 when it does not, 2 on bad arguments.

#include <charconv>
#include <iostream>
#include <string>

#include "Expectations.h"
#include "RunnerProcess.h"

namespace {

int usage() {
    std::cerr << "usage: trace_check args EXPECT | trace_check check EXPECT TRACE STATUS\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string mode = argv[1], expectFile = argv[2];
    if (!(mode == "args" && argc == 3) && !(mode == "check" && argc == 5)) return usage();
    const auto parsed = runnertest::parseExpectations(runnertest::readText(expectFile));
    if (!parsed.expectations) {
        std::cerr << expectFile << ": " << parsed.error << '\n';
        return 2;
    }
    const runnertest::Expectations& ex = *parsed.expectations;
    if (mode == "args") {
        for (const auto& a : ex.args) std::cout << a << '\n';
        return 0;
    }
    const std::string traceFile = argv[3], statusText = argv[4];
    int status = -1;
    const auto [end, ec] = std::from_chars(statusText.data(), statusText.data() + statusText.size(), status);
    if (ec != std::errc() || end != statusText.data() + statusText.size()) return usage();
    if (status != ex.status) {
        std::cerr << "the run exited with " << status << ", expected " << ex.status << '\n';
        return 1;
    }
    if (const auto problem = runnertest::checkTrace(ex, runnertest::splitLines(runnertest::readText(traceFile)))) {
        std::cerr << *problem << "\n(trace: " << traceFile << ")\n";
        return 1;
    }
    return 0;
}
