/*
 * Checks both routes of showMessageBox: with no handler it writes one log line, and with a handler
 * it passes text and title on and logs nothing. The handler outlives the call that sets it, so the
 * fixture clears it after each test.
 */
#include "engine/MessageBox.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ServiceFixtures.h"

namespace {

class MessageBoxTest : public ::testing::Test {
protected:
    // The handler test captures a local vector by reference. An ASSERT that returns early would
    // otherwise leave that handler installed, pointing at a dead vector.
    void TearDown() override { engine::setMessageBoxHandler(nullptr); }
    servicetest::LogCapture log;
};

TEST_F(MessageBoxTest, WithoutAHandlerTheMessageIsLoggedTitleFirst) {
    engine::showMessageBox("AdColony Video Compelte", "Video");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "msgbox: \"Video\" \"AdColony Video Compelte\"");
}

TEST_F(MessageBoxTest, AnInstalledHandlerGetsTextAndTitleAndCanBeRemoved) {
    std::vector<std::pair<std::string, std::string>> shown;
    const auto previous = engine::setMessageBoxHandler(
        [&](const std::string& text, const std::string& title) { shown.emplace_back(text, title); });
    EXPECT_FALSE(previous);  // the default

    engine::showMessageBox("the text", "the title");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "the text");
    EXPECT_EQ(shown[0].second, "the title");
    EXPECT_TRUE(log.lines.empty());

    EXPECT_TRUE(engine::setMessageBoxHandler(nullptr));  // hands back ours
    engine::showMessageBox("again", "t");
    EXPECT_EQ(shown.size(), 1u);
    EXPECT_EQ(log.lines.size(), 1u);
}

}  // namespace
