// The desktop host behind the game's own bridge calls: every Java-side
// method the game makes is served, each visible effect appears and goes,
// and analytics land in analytics.jsonl.

#include "DesktopHost.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "RunnerProcess.h"
#include "engine/Director.h"
#include "engine/HostBridge.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "platform/GoogleAnalytics.h"
#include "platform/demoClass.h"

namespace {

using desktop::DesktopHost;
using Card = DesktopHost::Card;

// HostBridge is static state, so the fixture installs one DesktopHost as its backend before each
// test and takes it away afterwards. Tests call the game's own static functions, the bridge passes
// those calls to the host, and the observer records what the bridge reports in events. A test can
// therefore check both the calls made and their effect on the cards.
class DesktopHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The generator is static so that it is seeded once and each test draws its next number,
        // which keeps the folders of different tests and of parallel runs apart.
        static std::mt19937 salt{std::random_device{}()};
        dir = std::filesystem::temp_directory_path() / ("tavolin-host-" + std::to_string(salt()));
        std::filesystem::create_directories(dir);
        // The clock reads now at each call, so a test sets the time by assigning the member. The
        // lambda holds this, which is fine because the host is a member and cannot outlive the
        // fixture.
        host = std::make_unique<DesktopHost>(dir.string(), [this] { return now; });
        engine::HostBridge::reset();
        engine::HostBridge::setBackend(host.get());
        engine::HostBridge::setObserver([this](const engine::HostEvent& e) { events.push_back(e); });
    }
    void TearDown() override {
        // The bridge was given a bare pointer to the host and an observer that captures this, so
        // it must drop both before the host is destroyed.
        engine::HostBridge::reset();
        host.reset();
        // No frames run here, so nothing else lets go of the card pictures.
        engine::AutoreleasePool::drain();
        // With an error_code, remove_all reports a failure there instead of throwing, so a folder
        // that cannot be deleted does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    /// Renders the cards alone into a design-sized frame.
    engine::FramePixels draw() {
        renderer.beginFrame(768, 1024);
        // Flips the y axis: the game counts up from the bottom, the frame's rows count down from
        // the top. A point at y 985 lands on row 1024 - 985 = 39.
        host->draw(renderer, engine::AffineTransform{1, 0, 0, -1, 0, 1024});
        renderer.endFrame();
        return renderer.frame();
    }
    // Renders afresh on each call, so it sees the cards as they are now. The mask leaves out the
    // high byte, so a pixel whose other 24 bits are zero counts as not drawn. yFromBottom must be
    // 1 to 1024, since 0 would ask for row 1024, one past the last.
    [[nodiscard]] bool drawnAt(int x, int yFromBottom) { return (draw().at(x, 1024 - yFromBottom) & 0x00ffffffu) != 0; }
    std::size_t missing() const {
        return std::size_t(std::count_if(events.begin(), events.end(), [](const engine::HostEvent& e) {
            return e.kind == engine::HostEvent::Kind::Missing;
        }));
    }

    std::filesystem::path dir;
    // Seconds, as stamped on the analytics lines. Cards run on host->advance() instead, so a test
    // that waits for a card to go leaves this alone.
    double now = 0;
    std::unique_ptr<DesktopHost> host;
    std::vector<engine::HostEvent> events;
    engine::SoftwareRenderer renderer;
};

// Compares the whole sequence of events, so order and repeats count. The 19 calls give 21 events
// because showing and hiding the banner each fetch the ad object with getAd before the call
// itself.
TEST_F(DesktopHostTest, ServesEveryMethodTheGameCalls) {
    tavolin::demoClass::VyrPromotion_ShowMoreButton();
    tavolin::demoClass::VyrPromotion_HideMoreButton();
    tavolin::demoClass::VyrPromotion_ShowHomeScreenPopup(true);
    tavolin::demoClass::VyrPromotion_ShowHomeScreenPopup(false);
    tavolin::demoClass::ShowFullScreenAd();
    tavolin::demoClass::Open_Share_Sheet();
    tavolin::demoClass::setMultiTouchOn(false);
    tavolin::demoClass::setMultiTouchOn(true);
    tavolin::demoClass::Show_Banner();
    tavolin::demoClass::Hide_Banner();
    tavolin::demoClass::My_LanguageCodeIs("fr");
    tavolin::demoClass::ShowAdColonyAd();
    tavolin::demoClass::GetActivityInstance();
    tavolin::GoogleAnalytics::setTrackerWithTrackingId("UA-1");
    tavolin::GoogleAnalytics::sendScreen("Tavolin_LevelScreen");
    tavolin::GoogleAnalytics::sendEvent("ui", "tap", "play", 3);
    tavolin::GoogleAnalytics::setCustomDimension(2, "blond");
    tavolin::GoogleAnalytics::setDispatchInterval(30);
    tavolin::GoogleAnalytics::setTrackUncaughtExceptions(true);
    EXPECT_EQ(missing(), 0u);
    std::vector<std::string> names;
    for (const auto& e : events) names.push_back(e.name);
    const std::vector<std::string> expected = {"showMore",
                                               "hideMore",
                                               "mainScreenTrue",
                                               "mainScreenFalse",
                                               "showInterstitialAd",
                                               "SaveImageAndroidJNI",
                                               "multitouchoff",
                                               "multitouchon",
                                               "getAd",
                                               "adshow",
                                               "getAd",
                                               "adhide",
                                               "call_multilang",
                                               "showAdColonyVideoAd",
                                               "getInstance",
                                               "setTrackerWithTrackingId",
                                               "sendScreen",
                                               "sendEvent",
                                               "setCustomDimension",
                                               "setDispatchInterval",
                                               "setTrackUncaughtExceptions"};
    EXPECT_EQ(names, expected);
}

TEST_F(DesktopHostTest, AMethodWithAnotherSignatureIsMissing) {
    // Lookup goes by signature as well as name: showMore is served when the game asks for it, but
    // not as "()V". The failed lookup gives a false result and exactly one Missing event.
    EXPECT_FALSE(engine::HostBridge::findStaticMethod("com/elvora/tavolin/Tavolin", "showMore", "()V"));
    EXPECT_EQ(missing(), 1u);
}

TEST_F(DesktopHostTest, AnalyticsAreAppendedAsJsonLines) {
    now = 1.5;
    tavolin::GoogleAnalytics::sendScreen("Tavolin_Hair_Spa");
    now = 2.25;
    // Covers the characters JSON must escape (quote, backslash, newline), an empty string that
    // must stay in its place, and a negative number written without quotes.
    tavolin::GoogleAnalytics::sendEvent("a \"quoted\" \\ word", "line\nbreak", "", -4);
    tavolin::GoogleAnalytics::setTrackUncaughtExceptions(false);
    // The host is still alive here, so each line must have reached the file by the time its call
    // returns, not only when the host closes. The third line repeats 2.250 because now was not
    // moved before it.
    const auto lines = runnertest::splitLines(runnertest::readText((dir / "analytics.jsonl").string()));
    const std::vector<std::string> expected = {
        R"({"time":1.500,"method":"sendScreen","args":["Tavolin_Hair_Spa"]})",
        R"({"time":2.250,"method":"sendEvent","args":["a \"quoted\" \\ word","line\nbreak","",-4]})",
        R"({"time":2.250,"method":"setTrackUncaughtExceptions","args":[false]})"};
    EXPECT_EQ(lines, expected);
}

TEST_F(DesktopHostTest, AnUnwritableAnalyticsFileIsLoggedOnceAndTheGameGoesOn) {
    std::vector<std::string> logs;
    // The sink captures the local logs by reference, so the previous sink has to be put back
    // before the test returns.
    auto previous = engine::setLogSink([&](const std::string& l) { logs.push_back(l); });
    // This relies on the host not creating the file before the first analytics call; with a
    // regular file already there, create_directories would throw.
    std::filesystem::create_directories(dir / "analytics.jsonl");  // a folder in the file's place
    tavolin::GoogleAnalytics::sendScreen("Tavolin_HelloWorld");
    tavolin::GoogleAnalytics::sendScreen("Tavolin_LevelScreen");
    engine::setLogSink(previous);
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) { return l.find("DesktopHost: cannot append") == 0; }),
              1);
}

TEST_F(DesktopHostTest, TheMoreBadgeShowsWhileShown) {
    EXPECT_FALSE(drawnAt(670, 985));
    tavolin::demoClass::VyrPromotion_ShowMoreButton();
    EXPECT_TRUE(host->isShowing(Card::MoreBadge));
    EXPECT_TRUE(drawnAt(670, 985));
    // Unlike the timed cards, the badge has no time limit: 100 seconds later it is still there,
    // and only the hide call removes it.
    host->advance(100);
    EXPECT_TRUE(drawnAt(670, 985));
    tavolin::demoClass::VyrPromotion_HideMoreButton();
    EXPECT_FALSE(drawnAt(670, 985));
}

// One card that goes by itself. what becomes part of the test's name, so it must be unique and
// made of letters and digits; call is a plain function pointer, so it takes no arguments.
struct TimedCard {
    const char* what;
    void (*call)();
    Card card;
    double seconds;
};

class DesktopHostTimedCard : public DesktopHostTest, public ::testing::WithParamInterface<TimedCard> {};

TEST_P(DesktopHostTimedCard, ShowsForItsMomentThenGoes) {
    const TimedCard& c = GetParam();
    c.call();
    EXPECT_TRUE(host->isShowing(c.card));
    EXPECT_TRUE(drawnAt(384, 512));
    // Stops 0.05 s short of the limit, then steps 0.1 s to 0.05 s past it. The margins keep
    // rounding from deciding the result, and seconds must be greater than 0.05.
    host->advance(c.seconds - 0.05);
    EXPECT_TRUE(host->isShowing(c.card));
    host->advance(0.1);
    EXPECT_FALSE(host->isShowing(c.card));
    EXPECT_FALSE(drawnAt(384, 512));
}

INSTANTIATE_TEST_SUITE_P(Cards, DesktopHostTimedCard,
                         ::testing::Values(TimedCard{"interstitial", &tavolin::demoClass::ShowFullScreenAd,
                                                     Card::Interstitial, desktop::kInterstitialSeconds},
                                           TimedCard{"video", &tavolin::demoClass::ShowAdColonyAd, Card::VideoAd,
                                                     desktop::kVideoAdSeconds},
                                           TimedCard{"share", &tavolin::demoClass::Open_Share_Sheet, Card::Share,
                                                     desktop::kShareCardSeconds}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(DesktopHostTest, TheShareCardNamesTheSavedFile) {
    tavolin::demoClass::Open_Share_Sheet();
    EXPECT_EQ(host->cardTexts(), (std::vector<std::string>{"Image_Save.png"}));
}

TEST_F(DesktopHostTest, MessageCardsStackAndTheOldestGivesWay) {
    // T0 to T5 are added with no time between them. T0 and T1 are pushed out, leaving T2 to T5
    // from oldest to newest, so a change of kMaxMessageCards also changes the texts expected
    // below.
    for (int i = 0; i < 6; ++i) host->showMessage(std::string("T").append(std::to_string(i)), "text");
    const auto texts = host->cardTexts();
    // Must be an ASSERT: front() and back() on an empty vector are undefined.
    ASSERT_EQ(texts.size(), desktop::kMaxMessageCards);
    EXPECT_EQ(texts.front(), "T2\ntext");
    EXPECT_EQ(texts.back(), "T5\ntext");
    host->advance(desktop::kMessageCardSeconds + 0.01);
    EXPECT_TRUE(host->cardTexts().empty());
}

TEST_F(DesktopHostTest, TheBannerStripFollowsTheGameAndTheOption) {
    tavolin::demoClass::Show_Banner();
    EXPECT_TRUE(host->isShowing(Card::Banner));
    EXPECT_EQ(host->bannerPercent(), desktop::kDefaultBannerPercent);
    EXPECT_TRUE(drawnAt(384, 50));
    EXPECT_FALSE(drawnAt(384, 150));
    tavolin::demoClass::Hide_Banner();
    EXPECT_FALSE(drawnAt(384, 50));
    // Setting a percentage brings the strip back without another Show_Banner. A quarter of 1024 is
    // 256, so a point 250 up lies just inside it; 0 percent takes the strip away.
    host->setBannerPercent(25);
    EXPECT_TRUE(drawnAt(384, 250));
    host->setBannerPercent(0);
    EXPECT_FALSE(host->isShowing(Card::Banner));
}

}  // namespace
