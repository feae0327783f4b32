/*
 * Checks how a trace line is worded and where written lines end up. Two tests feed tables of
 * inputs straight to the static formatter and compare whole lines. The last one writes through a
 * Trace object that has both a file and a sink, then compares the two, and also tries a path that
 * cannot be opened.
 */
#include "Trace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "RunnerProcess.h"

namespace {

using desktop::Trace;

TEST(RunnerTrace, TimesHaveThreeDecimalsFromWholeMilliseconds) {
    // The last digit is rounded: 121/60 s is 2016.67 ms and gives 2.017, and 3599999.6 ms carries
    // all the way to 3600.000, while 0.4 ms falls to zero.
    const std::pair<double, const char*> cases[] = {
        {0.0, "0.000 scene: HelloWorld"},        {121.0 / 60.0, "2.017 scene: HelloWorld"},
        {1.0 / 60.0, "0.017 scene: HelloWorld"}, {3599.9996, "3600.000 scene: HelloWorld"},
        {0.0004, "0.000 scene: HelloWorld"},     {-0.25, "-0.250 scene: HelloWorld"},
    };
    for (const auto& [t, line] : cases) EXPECT_EQ(Trace::formatLine(t, "scene: HelloWorld"), line) << t;
}

TEST(RunnerTrace, AnEventStaysOnePlainLine) {
    // The second input is built with its length, 23 bytes, because a plain C string would end at
    // the NUL inside it.
    const std::pair<std::string, std::string> cases[] = {
        {"log: two\nlines\r", "1.000 log: two\\nlines\\r"},
        // A host's text may carry a terminal's escape sequence, a NUL or DEL.
        {std::string("log: ignoring \"\x01\x1b[2J\0\x7f\"", 23), "1.000 log: ignoring \"\\x01\\x1b[2J\\x00\\x7f\""},
        // Tabs and bytes above 0x7f (UTF-8 text) are kept as they are.
        {"store: name = a\tb \xc3\xa9", "1.000 store: name = a\tb \xc3\xa9"},
    };
    for (const auto& [event, line] : cases) EXPECT_EQ(Trace::formatLine(1, event), line) << event;
}

TEST(RunnerTrace, WritesToTheSinkAndTheFileAndRefusesAnUnwritablePath) {
    const auto path = std::filesystem::temp_directory_path() / ("tavolin-trace-test-" + std::to_string(::getpid()) + ".txt");
    std::vector<std::string> seen;
    {
        // The inner scope ends this Trace before the file is read back below.
        Trace trace;
        std::string error;
        ASSERT_TRUE(trace.open(path.string(), error)) << error;
        trace.setSink([&](const std::string& l) { seen.push_back(l); });
        trace.write(0.5, "shot: \"a.png\"");
        trace.write(1, "log: x");
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0.500 shot: \"a.png\"", "1.000 log: x"}));
    EXPECT_EQ(runnertest::readText(path.string()), "0.500 shot: \"a.png\"\n1.000 log: x\n");
    std::filesystem::remove(path);

    Trace bad;
    std::string error;
    EXPECT_FALSE(bad.open("/no/such/dir/trace.txt", error));
    EXPECT_EQ(error, "cannot write the trace to \"/no/such/dir/trace.txt\"");
    EXPECT_FALSE(bad.enabled());
    bad.write(1, "log: nowhere");  // writes nothing, and does not fail
}

}  // namespace
