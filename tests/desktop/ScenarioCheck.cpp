// Runs one scenario: the runner plays NAME.script headless, and its trace is
// checked against NAME.expect (see desktop/CMakeLists.txt for the format).
//   scenario_check RUNNER SCRIPT EXPECT ASSET_DIR WORK_DIR

#include <filesystem>
#include <iostream>

#include "Expectations.h"
#include "RunnerProcess.h"

// The exit status is 0 when the trace matches, 2 for a wrong argument count, and 1 for an unusable
// expectation file, an unexpected runner status or a trace mismatch. Messages go to stderr and
// only the final "ok" line goes to stdout, next to the runner's own output.
int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    if (argc != 6) {
        std::cerr << "usage: scenario_check RUNNER SCRIPT EXPECT ASSET_DIR WORK_DIR\n";
        return 2;
    }
    const std::string runner = argv[1], script = argv[2], expectFile = argv[3], assets = argv[4];
    const fs::path work = argv[5];
    const auto parsed = runnertest::parseExpectations(runnertest::readText(expectFile));
    if (!parsed.expectations) {
        std::cerr << expectFile << ": " << parsed.error << '\n';
        return 1;
    }
    const runnertest::Expectations& ex = *parsed.expectations;

    std::error_code ec;
    // The work directory is emptied first so that a trace.txt left by an earlier run cannot be
    // checked in place of this run's trace.
    fs::remove_all(work, ec);
    fs::create_directories(work / "data", ec);
    const std::string trace = (work / "trace.txt").string();
    std::vector<std::string> args = {runner,       "--headless",
                                     "--script",   script,
                                     "--assets",   assets,
                                     "--data-dir", (work / "data").string(),
                                     "--shots",    (work / "shots").string(),
                                     "--trace",    trace};
    // The scenario's own arguments come last, after the fixed ones.
    args.insert(args.end(), ex.args.begin(), ex.args.end());
    const auto run = runnertest::runProcess(args);
    std::cout << run.out;
    std::cerr << run.err;
    // The status is compared with the expected one, not with zero, so a scenario can require a
    // failing exit. The trace is read only after this matches.
    if (run.status != ex.status) {
        std::cerr << "scenario: the runner exited with " << run.status << ", expected " << ex.status << '\n';
        return 1;
    }
    const auto problem = runnertest::checkTrace(ex, runnertest::splitLines(runnertest::readText(trace)));
    if (problem) {
        std::cerr << "scenario " << fs::path(script).stem().string() << ": " << *problem << "\n(trace: " << trace
                  << ")\n";
        return 1;
    }
    std::cout << "scenario " << fs::path(script).stem().string() << ": ok\n";
    return 0;
}
