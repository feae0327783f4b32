// The runner's session in-process: what a script does to the game and what
// the trace says about it, on a small probe scene whose every reaction is
// known, so the expected traces do not move when the real scenes change.

#include "Session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "app/SceneRegistry.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/Image.h"
#include "engine/KeyValueStore.h"
#include "engine/Layer.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "platform/demoClass.h"

namespace {

using namespace desktop;

/// Logs each touch in design points with the next random value, plays an
/// effect and stores a value on lift; the Back key shows the More badge and a
/// message box.
class TraceProbe : public engine::LayerColor {
public:
    // The layer fills the 768 by 1024 design area with one flat colour, and the pixel tests below
    // compare against exactly these values. Change them together.
    static engine::Scene* scene() {
        auto* layer = new TraceProbe();
        EXPECT_TRUE(layer->initWithColor({90, 140, 200, 255}, 768, 1024));
        layer->autorelease();
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
        engine::Scene* s = engine::Scene::create();
        s->addChild(layer);
        return s;
    }
    // The same text as the name used to register the scene, so the expected traces have one
    // spelling for it.
    std::string typeName() const override { return "TraceProbe"; }
    // Takes one random number for each touch. This is what makes a trace depend on the seed, and
    // an additional draw anywhere before it would change the number that is logged.
    void touchesBegan(const engine::TouchSet& touches) override {
        for (const engine::Touch* t : touches)
            engine::log("probe down %d at %.1f %.1f random %u", t->getId(), double(t->getLocation().x),
                        double(t->getLocation().y), engine::Random::next());
    }
    // Looks at the first touch only. A tap at x 100 therefore leaves "probe = 100" in the trace,
    // after the line for the effect.
    void touchesEnded(const engine::TouchSet& touches) override {
        engine::AudioEngine::instance().playEffect("Awesome.ogg");
        EXPECT_TRUE(engine::KeyValueStore::instance().setFloatForKey("probe", float(touches.front()->getLocation().x)));
    }
    // Gives two trace lines in a fixed order, the host call and then the box. The box is traced
    // with the second argument first, as "Probe" "Saved".
    void keyBackClicked() override {
        tavolin::demoClass::VyrPromotion_ShowMoreButton();
        engine::showMessageBox("Saved", "Probe");
    }
};

// A second scene to switch to. It handles no input and logs nothing itself, so it adds no lines of
// its own to a trace.
class OtherProbe : public engine::Layer {
public:
    static engine::Scene* scene() {
        auto* layer = new OtherProbe();
        EXPECT_TRUE(layer->init());
        layer->autorelease();
        engine::Scene* s = engine::Scene::create();
        s->addChild(layer);
        return s;
    }
    std::string typeName() const override { return "OtherProbe"; }
};

// Gives each test a folder of its own and collects the trace in memory. A test calls start(), then
// play() with script text, and then compares the lines or looks at the session. Several tests
// start more than one session, and those must reset the old one first.
class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Seeded once for the process and shared by all tests here, so each test draws a new
        // folder name and separate runs are very unlikely to meet.
        static std::mt19937 salt{std::random_device{}()};
        dir = std::filesystem::temp_directory_path() / ("tavolin-session-" + std::to_string(salt()));
        std::filesystem::create_directories(dir / "shots");
        // The sink holds a pointer to the fixture, so trace lines may only arrive while the
        // fixture is alive.
        trace.setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override {
        // The session goes before its folder does, because it may still have files to write there.
        session.reset();
        // With an error code, a folder that cannot be removed does not throw out of the clean-up.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // Starts a session on the test's own folders, overwriting whatever the caller set for them; an
    // empty start scene becomes TraceProbe. The assignment builds the new session before it
    // destroys the one held until then, so a test that starts again calls session.reset()
    // beforehand to keep the two from overlapping.
    Session& start(SessionConfig config = {}) {
        config.assetDir = TAVOLIN_ASSET_DIR;
        config.dataDir = (dir / "data").string();
        config.shotsDir = (dir / "shots").string();
        if (config.startScene.empty()) config.startScene = "TraceProbe";
        session = std::make_unique<Session>(config, trace);
        // The probes have to be registered before session->start(), which looks up the start scene
        // by name.
        tavolin::registerScene("TraceProbe", &TraceProbe::scene);
        tavolin::registerScene("OtherProbe", &OtherProbe::scene);
        session->start();
        return *session;
    }

    /// Plays a script text on the session.
    void play(const std::string& text) {
        // The parser knows just the two probe scenes. If the text is refused, the assertion leaves
        // only this helper, and the calling test carries on with nothing played.
        ScriptResult parsed = parseScript(text, "probe.script", {{"TraceProbe", "OtherProbe"}});
        ASSERT_TRUE(std::holds_alternative<Script>(parsed)) << std::get<ScriptError>(parsed).text();
        // Steps are played one straight after another. Time in the trace comes from the frames
        // played and not from a clock.
        for (const Step& s : expandSteps(std::get<Script>(parsed))) session->play(s.action);
    }

    /// Trace lines from the first one at or after the start-up frame's scene line.
    std::vector<std::string> afterStartUp() const {
        // If that line is missing the result is empty, so a comparison fails instead of passing on
        // the wrong part of the trace. The search is for TraceProbe, so it does not suit a test
        // that starts in another scene.
        auto it = std::find(lines.begin(), lines.end(), "0.000 scene: TraceProbe");
        return it == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(it, lines.end());
    }

    std::filesystem::path dir;
    Trace trace;
    std::vector<std::string> lines;
    // Declared last and so destroyed first, while the trace it was given and the list behind the
    // sink still exist.
    std::unique_ptr<Session> session;
};

TEST_F(SessionTest, AShortScriptGivesExactlyThisTrace) {
    SessionConfig config;
    config.seed = 7;
    // Half the default size: the script's grid points must still arrive as grid points.
    config.frameWidth = 384;
    config.frameHeight = 512;
    start(config);
    // The times in the trace follow from the frames. The tap's down is at 0.000, one frame later
    // its up is at 0.017, and another frame follows. The wait adds 3 frames, which makes 5 in all,
    // or 0.083 seconds. What comes after takes no frames, so it shares that time.
    play("tap 100 200\nwait 0.05\nkey back\nhost saveShareCallback\nbackground\nforeground\nshot probe\n");
    // Seeding again with the session's seed gives back the number that the probe logged. This
    // holds only while nothing draws a random number between the seeding at start-up and the first
    // touch.
    engine::Random::seed(7);
    char down[96];
    std::snprintf(down, sizeof down, "0.000 log: probe down 0 at 100.0 200.0 random %u", engine::Random::next());
    // Compared as a whole, so the order counts too: going to the background pauses the music
    // before the effects and only then turns the volumes down.
    const std::vector<std::string> expected = {
        "0.000 scene: TraceProbe",
        down,
        "0.017 audio: effect \"Awesome.ogg\" loop=0 id=1",
        "0.017 store: probe = 100",
        "0.083 host: com/elvora/tavolin/Tavolin.showMore ()Lcom/elvora/tavolin/Tavolin;",
        "0.083 msgbox: \"Probe\" \"Saved\"",
        "0.083 log: Sharing Done",
        "0.083 audio: pause music",
        "0.083 audio: pause all",
        "0.083 audio: music volume 0",
        "0.083 audio: effects volume 0",
        "0.083 audio: resume music",
        "0.083 audio: resume all",
        "0.083 audio: music volume 10",
        "0.083 audio: effects volume 10",
        "0.083 shot: \"probe.png\"",
    };
    EXPECT_EQ(afterStartUp(), expected);
}

TEST_F(SessionTest, StartUpGoesThroughTheAppShellAndNamesTheFirstScene) {
    SessionConfig config;
    config.trackingId = "UA-TEST-9";
    start(config);
    ASSERT_FALSE(lines.empty());
    // Looks at the full list, because the tracker is set before the first scene runs and
    // afterStartUp() would cut this line off.
    EXPECT_EQ(lines.front(),
              "0.000 host: com/elvora/tavolin/Analytics.setTrackerWithTrackingId (Ljava/lang/String;)V \"UA-TEST-9\"");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "0.000 store: Scale_Ratio = 1"), lines.end());
    EXPECT_FALSE(afterStartUp().empty());
}

TEST_F(SessionTest, TheSameSeedGivesTheSameTraceAndAnotherSeedAnother) {
    const std::string script = "tap 10 10\ntap 20 20\nwait 0.2\n";
    // Plays the script in a fresh session and returns its whole trace. The old session is reset
    // before the lines are cleared, so nothing it writes while closing ends up in the new trace.
    auto run = [&](std::uint32_t seed) {
        session.reset();
        lines.clear();
        SessionConfig config;
        config.seed = seed;
        start(config);
        play(script);
        // Closed before the lines are returned, so whatever is traced at shutdown is compared as
        // well.
        session.reset();
        return lines;
    };
    const auto first = run(11);
    EXPECT_EQ(run(11), first);
    // The script is the same, so the difference comes from the seed, which shows in the random
    // numbers that the probe logs for the two taps.
    EXPECT_NE(run(12), first);
}

TEST_F(SessionTest, PresentGoesThroughNavigationAndAnUnknownKindDoesNothing) {
    start();
    // Kind 99 passes the parser and must then leave the running scene alone for two frames. The
    // second present gives no kind and does switch.
    play("present OtherProbe 99 1\nframes 2\npresent OtherProbe\nframes 1\n");
    const auto trace = afterStartUp();
    // The scene line comes at the frame that carries the switch out.
    EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                            [](const std::string& l) { return l.find("scene: ") != std::string::npos; }),
              2);
    // Two frames ran before the second present and the third carries it out: 3 / 60 is 0.050.
    EXPECT_EQ(trace.back(), "0.050 scene: OtherProbe");
    EXPECT_EQ(Session::sceneName(engine::Director::instance().getRunningScene()), "OtherProbe");
}

TEST_F(SessionTest, TheSessionsOwnLogLinesNameTheSessionAndChangeNothing) {
    start();
    const std::size_t before = lines.size();
    // Called directly, because the parser would refuse both names before the session ever saw
    // them.
    session->present("NoSuchScene", std::nullopt, 0);
    session->hostCallback("noSuchCallback");
    // Two frames give a switch that was wrongly queued the chance to happen and to show up in the
    // trace.
    session->play(FramesStep{2});
    const std::vector<std::string> after(lines.begin() + std::ptrdiff_t(before), lines.end());
    EXPECT_EQ(after, (std::vector<std::string>{"0.000 log: Session: no scene named NoSuchScene to present",
                                               "0.000 log: Session: no host callback named noSuchCallback"}));
    EXPECT_EQ(Session::sceneName(engine::Director::instance().getRunningScene()), "TraceProbe");
}

TEST_F(SessionTest, PresentWithATransitionNamesOnlyTheSceneThatEndsUpRunning) {
    start();
    play("present OtherProbe 0 0.5\nwait 1\n");
    // Collects the scene lines with the time cut off, as the moment the transition ends does not
    // matter here. The one-second wait is longer than the half-second transition, so it has
    // finished by then.
    std::vector<std::string> scenes;
    for (const auto& l : afterStartUp())
        if (l.find(" scene: ") != std::string::npos) scenes.push_back(l.substr(l.find(' ') + 1));
    EXPECT_EQ(scenes, (std::vector<std::string>{"scene: TraceProbe", "scene: OtherProbe"}));
}

TEST_F(SessionTest, TheBannerIsReportedAfterStartUpAndDrawnInTheFreedStripOnItsSide) {
    struct Case {
        bool atTop;
        const char* storedSide;
        /// The scene's anchor: the edge away from the banner stays fixed.
        float anchorY;
        /// Frame rows (from the top) inside the strip and inside the game.
        int bannerRow;
        int gameRow;
    };
    // With 10 percent for the banner, the host reports 90. At a scale of 0.91 the scene leaves
    // about 92 of the 1024 rows free, so a row 20 from the edge lies well inside the strip. Anchor
    // 1 holds the top edge in place for a banner at the bottom, and anchor 0 holds the bottom edge
    // for one at the top.
    for (const Case& c : {Case{false, "0.000 store: Ad_Gravity_Bottom = true", 1.f, 1024 - 20, 400},
                          Case{true, "0.000 store: Ad_Gravity_Bottom = false", 0.f, 20, 900}}) {
        SCOPED_TRACE(c.atTop ? "top" : "bottom");
        lines.clear();
        // The old session must be gone before start() builds the next one.
        session.reset();
        SessionConfig config;
        config.bannerPercent = 10;
        config.bannerAtTop = c.atTop;
        start(config);
        play("wait 0.6\n");
        // The side is stored before the host reports the height.
        const auto side = std::find(lines.begin(), lines.end(), c.storedSide);
        const auto report = std::find(lines.begin(), lines.end(), "0.000 log: 90 View Scale");
        // Both lines must be found first. An iterator at the end would make the comparison of
        // positions below meaningless.
        ASSERT_NE(side, lines.end());
        ASSERT_NE(report, lines.end());
        EXPECT_LT(side, report);
        const engine::Scene* scene = engine::Director::instance().getRunningScene();
        EXPECT_NEAR(scene->getScaleY(), 0.91f, 1e-5f);
        EXPECT_EQ(scene->getAnchorPoint().y, c.anchorY);
        EXPECT_TRUE(session->host().isShowing(DesktopHost::Card::Banner));
        EXPECT_EQ(session->host().bannerSide(),
                  c.atTop ? DesktopHost::BannerSide::Top : DesktopHost::BannerSide::Bottom);
        const engine::FramePixels frame = session->renderer().frame();
        const auto bannerPixel = engine::unpackPremultiplied(frame.at(20, c.bannerRow));
        const auto gamePixel = engine::unpackPremultiplied(frame.at(20, c.gameRow));
        EXPECT_EQ(gamePixel, (engine::Color4B{90, 140, 200, 255}));
        // The game's red is 90, so a red below 60 cannot be the game showing through. The bound on
        // blue rules out a strip that was left black.
        EXPECT_LT(bannerPixel.r, 60);
        EXPECT_GT(bannerPixel.b, 90);
    }
}

TEST_F(SessionTest, ShotsAreTheFrameAtFrameSizeAndATooSmallFrameStillWorks) {
    SessionConfig config;
    // Neither the size nor the proportions of the 768 by 1024 design area, so a frame that kept
    // the proportions would leave bars at the sides and fail at the corners.
    config.frameWidth = 300;
    config.frameHeight = 200;
    start(config);
    play("frames 1\nshot wide\n");
    const engine::Image image = engine::Image::fromFile((dir / "shots" / "wide.png").string());
    ASSERT_EQ(image.width(), 300);
    ASSERT_EQ(image.height(), 200);
    // The design area is stretched to the whole frame: the probe's colour reaches every corner.
    for (auto [x, y] : {std::pair{0, 0}, {299, 0}, {0, 199}, {299, 199}})
        EXPECT_EQ(engine::unpackPremultiplied(image.pixels()[std::size_t(y) * 300 + std::size_t(x)]),
                  (engine::Color4B{90, 140, 200, 255}))
            << x << "," << y;
    EXPECT_EQ(session->failedShots(), 0);
}

// The failure shows twice, in the result of shot() and in the session's count, and it does not
// stop the session.
TEST_F(SessionTest, AShotThatCannotBeWrittenIsCountedNotHidden) {
    start();
    std::filesystem::remove_all(dir / "shots");
    std::filesystem::create_directories(dir / "shots" / "blocked.png");  // a folder where the file should go
    EXPECT_FALSE(session->shot("blocked.png"));
    EXPECT_EQ(session->failedShots(), 1);
}

TEST_F(SessionTest, ShotsWrittenBehindTheScriptAreTheSameFilesAndTheirFailuresAreCounted) {
    // Written at once, then behind the script: the same bytes, and a shot
    // that cannot be written is counted once the writes have ended.
    std::vector<std::string> written[2];
    // The flag is also the index into the two lists: 0 holds the files written at once, 1 those
    // written behind the script.
    for (const bool behind : {false, true}) {
        SessionConfig config;
        config.writeShotsBehind = behind;
        start(config);
        std::filesystem::create_directories(dir / "shots" / "blocked.png");  // a folder where the file goes
        std::string script;
        for (int i = 0; i < 9; ++i)
            script += "tap " + std::to_string(40 + 60 * i) + " 300\nwait 0.1\nshot s" + std::to_string(i) + "\n";
        play(script + "shot blocked\n");
        // Asked for before the files are read back. The count is complete only when the writes
        // have ended, so the reads below find finished files in the second run too.
        EXPECT_EQ(session->failedShots(), 1) << (behind ? "behind" : "at once");
        for (int i = 0; i < 9; ++i) {
            const auto bytes =
                engine::FileSystem::readFile((dir / "shots" / ("s" + std::to_string(i) + ".png")).string());
            ASSERT_TRUE(bytes) << i;
            written[behind].emplace_back(bytes->begin(), bytes->end());
        }
        // The session must be closed before the folder is emptied for the next run, and before
        // start() builds another.
        session.reset();
        std::filesystem::remove_all(dir / "shots");
        std::filesystem::create_directories(dir / "shots");
    }
    EXPECT_EQ(written[0], written[1]);
}

TEST_F(SessionTest, TouchesBeyondTheDirectorsLimitAndStrayEndsChangeNothing) {
    start();
    std::string storm;
    // 30 fingers go down with different ids, more than the director keeps. The ups use ids 100 to
    // 129, none of which went down, so they must not free a place.
    for (int id = 0; id < 30; ++id) storm += "down " + std::to_string(id) + " 5 5\n";
    for (int id = 0; id < 30; ++id) storm += "up " + std::to_string(id + 100) + " 5 5\n";
    play(storm);
    EXPECT_EQ(engine::Director::instance().activeTouchCount(), engine::Director::kMaxTouches);
    // Touch 0 was the first one down and so among those kept. Its up is the first that matches,
    // and the count falls by one.
    play("up 0 5 5\n");
    EXPECT_EQ(engine::Director::instance().activeTouchCount(), engine::Director::kMaxTouches - 1);
}

TEST_F(SessionTest, BoundingBoxesOfHiddenNodesAreDrawnOnlyWhenAsked) {
    start();
    engine::Node* hidden = engine::Node::create();
    hidden->setContentSize({200, 100});
    hidden->setPosition(100, 100);
    hidden->setVisible(false);
    // Added to the probe layer itself, the first child of the running scene, so the box is found
    // inside a visible parent.
    engine::Director::instance().getRunningScene()->getChildren().front()->addChild(hidden);
    play("frames 1\n");
    // Rows of the frame count from the top and scene coordinates from the bottom, so y 150,
    // halfway up the box's left edge, is row 1024 - 150.
    const auto plain = engine::unpackPremultiplied(session->renderer().frame().at(100, 1024 - 150));
    session->setShowBounds(true);
    // The setting shows only in a newly drawn frame, so one is played before the pixel is read
    // again.
    play("frames 1\n");
    // The left edge of the hidden box, at x 100 between y 100 and 200.
    const auto boxed = engine::unpackPremultiplied(session->renderer().frame().at(100, 1024 - 150));
    EXPECT_EQ(plain, (engine::Color4B{90, 140, 200, 255}));
    EXPECT_NE(boxed, plain);
}

TEST_F(SessionTest, SurfaceRecreatedKeepsTheGameAndAnalyticsGoToTheDataDirectory) {
    start();
    // The frame after the new surface shows that the game goes on drawing in the same scene
    // instead of starting over.
    play("surface-recreated\nframes 1\n");
    EXPECT_EQ(Session::sceneName(engine::Director::instance().getRunningScene()), "TraceProbe");
    // Start-up set the tracker: one analytics line already.
    const std::string jsonl = (dir / "data" / "analytics.jsonl").string();
    ASSERT_TRUE(std::filesystem::exists(jsonl));
}

TEST_F(SessionTest, TheFrameSerialStaysOnlyWhileNothingDrawsIntoTheFrame) {
    // The window shows a frame again only when the serial moved; a serial
    // that stays must mean the very same pixels.
    start();
    const std::uint64_t started = session->frameSerial();
    play("frames 1\n");
    const std::uint64_t drawn = session->frameSerial();
    EXPECT_NE(drawn, started) << "a composited frame";
    const engine::FramePixels frame = session->renderer().frame();
    // A copy, because FramePixels only points at the pixels and the comparison below needs them as
    // they were at this moment.
    const std::vector<std::uint32_t> pixels(frame.pixels, frame.pixels + std::size_t(frame.width) * frame.height);

    // Three frames are played while the game is paused. They draw nothing, so both the serial and
    // the pixels must stay as they were.
    play("background\nframes 3\n");
    EXPECT_EQ(session->frameSerial(), drawn) << "a paused game";
    const engine::FramePixels paused = session->renderer().frame();
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), paused.pixels));

    // Drawing into a render texture between frames leaves the frame alone;
    // drawing with no target does not.
    engine::RenderTexture* texture = engine::RenderTexture::create(8, 8);
    texture->beginWithClear(1, 0, 0, 1);
    // Goes into the texture, which is the target until end(). The same call after end() has the
    // frame as its target and must move the serial.
    engine::Director::instance().renderer().fillRect({4, 4}, {}, {0, 255, 0, 255});
    texture->end();
    EXPECT_EQ(session->frameSerial(), drawn) << "a render texture";
    engine::Director::instance().renderer().fillRect({4, 4}, {}, {0, 255, 0, 255});
    EXPECT_NE(session->frameSerial(), drawn) << "a draw into the frame between frames";

    // Read afresh, since the fill above has already moved the serial; comparing with the older
    // value would pass without the surface having any effect.
    const std::uint64_t beforeLost = session->frameSerial();
    play("surface-recreated\n");
    EXPECT_NE(session->frameSerial(), beforeLost) << "a lost surface";
    const std::uint64_t beforeBack = session->frameSerial();
    // The game is still in the background up to here, so the serial moved for the lost surface
    // without a frame being played. Now a frame is drawn again.
    play("foreground\nframes 1\n");
    EXPECT_NE(session->frameSerial(), beforeBack) << "back in the foreground";
}

}  // namespace
