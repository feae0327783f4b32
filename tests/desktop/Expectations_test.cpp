// The scenario check other suites rely on: how .expect files are read and
// how their lines are matched against a trace.

#include "Expectations.h"

#include <gtest/gtest.h>

namespace {

using namespace runnertest;

// The last two entries share a time, and the absent-text test refers to the audio line by its
// index, 3, so keep the order when adding lines.
const std::vector<std::string> kTrace = {
    "0.000 scene: SplashActivity",
    "1.017 log: ccp(POSX*384,POSY*180)",
    "1.033 scene: HelloWorld",
    "1.033 audio: effect \"Play Button.ogg\" loop=0 id=1",
};

// A refused text is recorded as a failure, then default expectations are returned so that the
// calling test can run on.
Expectations parsed(const std::string& text) {
    const ExpectParse p = parseExpectations(text);
    EXPECT_TRUE(p.expectations) << p.error;
    return p.expectations.value_or(Expectations{});
}

TEST(ScenarioExpect, DirectivesCommentsAndLines) {
    // The args value is split at blanks into four options, while the blank line and the indented
    // comment must leave no trace in lines.
    const Expectations ex = parsed(
        "# about this scenario\n#! exact\n#! status 2\n#! args --seed 7 --banner 10\n#! absent incorrect.ogg\n"
        "\nscene: HelloWorld\n  # indented comment\n");
    EXPECT_TRUE(ex.exact);
    EXPECT_EQ(ex.status, 2);
    EXPECT_EQ(ex.args, (std::vector<std::string>{"--seed", "7", "--banner", "10"}));
    EXPECT_EQ(ex.absent, (std::vector<std::string>{"incorrect.ogg"}));
    EXPECT_EQ(ex.lines, (std::vector<std::string>{"scene: HelloWorld"}));
}

TEST(ScenarioExpect, BadDirectivesAreRefusedWithTheirLine) {
    // In turn: an unknown name, a status that is no number, one above 255, and a directive lacking
    // its text.
    for (const char* text : {"#! exactly\n", "\n#! status loud\n", "#! status 300\n", "#! absent\n"}) {
        const ExpectParse p = parseExpectations(text);
        EXPECT_FALSE(p.expectations) << text;
        EXPECT_EQ(p.error.rfind("line ", 0), 0u) << p.error;
    }
}

TEST(ScenarioExpect, LinesWithATimeMatchExactlyOthersIgnoreTheTime) {
    EXPECT_TRUE(lineMatches("scene: HelloWorld", "1.033 scene: HelloWorld"));
    EXPECT_TRUE(lineMatches("1.033 scene: HelloWorld", "1.033 scene: HelloWorld"));
    EXPECT_FALSE(lineMatches("1.034 scene: HelloWorld", "1.033 scene: HelloWorld"));
    // "Hello" is only the start and, below, "HelloWorld" only the end of the text after the time;
    // neither is enough.
    EXPECT_FALSE(lineMatches("scene: Hello", "1.033 scene: HelloWorld"));
    EXPECT_FALSE(lineMatches("HelloWorld", "1.033 scene: HelloWorld"));
}

TEST(ScenarioExpect, InOrderWithGapsButNotOutOfOrder) {
    EXPECT_FALSE(checkTrace(parsed("scene: SplashActivity\nscene: HelloWorld\n"), kTrace));
    const auto reversed = checkTrace(parsed("scene: HelloWorld\nscene: SplashActivity\n"), kTrace);
    ASSERT_TRUE(reversed);
    // The first expected line matches at index 2, which leaves just the audio line to search, so
    // the splash scene at index 0 is out of reach.
    EXPECT_NE(reversed->find("expected line 2 not found after \"scene: HelloWorld\""), std::string::npos);
    // One trace line cannot satisfy two expected lines.
    EXPECT_TRUE(checkTrace(parsed("scene: HelloWorld\nscene: HelloWorld\n"), kTrace));
}

TEST(ScenarioExpect, ExactMeansEveryLineAndNoMore) {
    std::string all = "#! exact\n";
    for (const auto& l : kTrace) all += l + "\n";
    EXPECT_FALSE(checkTrace(parsed(all), kTrace));
    EXPECT_TRUE(checkTrace(parsed("#! exact\nscene: SplashActivity\n"), kTrace));
    EXPECT_TRUE(checkTrace(parsed(all + "scene: LevelScreen\n"), kTrace));
}

TEST(ScenarioExpect, AbsentTextFailsWhereverItAppears) {
    // There are no expected lines, so only the search for absent texts can produce a message.
    const auto problem = checkTrace(parsed("#! absent Play Button\n"), kTrace);
    ASSERT_TRUE(problem);
    EXPECT_NE(problem->find(kTrace[3]), std::string::npos);
}

}  // namespace
