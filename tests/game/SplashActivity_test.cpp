// The splash: its two pictures, the start on the finger's lift over the
// painted play button only, and the Back key left to the host.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "GameFixture.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "scenes/SplashActivity.h"

using tavolin::SplashActivity;

using namespace engine;

namespace {

// Boots with no scene named, which starts the game on the splash, and keeps a pointer to its
// layer. A fatal failure in SetUp makes gtest skip the test body, so tests can use the pointer
// unchecked. It is good only while the splash runs; after a switch, tests ask for the running
// layer's name instead.
class SplashActivityTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot();
        splash = runningLayer<SplashActivity>();
        ASSERT_NE(splash, nullptr);
    }
    SplashActivity* splash = nullptr;
};

TEST_F(SplashActivityTest, ShowsTheSplashWithThePlayButtonOnTopAndHidesTheMoreButton) {
    ASSERT_NE(splash->splashSprite, nullptr);
    ASSERT_NE(splash->playSprite, nullptr);
    EXPECT_EQ(splash->splashSprite->getPosition(), Vec2(384, 512));
    EXPECT_EQ(splash->playSprite->getPosition(), Vec2(398, 177));
    EXPECT_EQ(splash->splashSprite->getTexture()->getFileName(), "splash_elvora_portarit.png");
    EXPECT_EQ(splash->playSprite->getTexture()->getFileName(), "play_portrait.png");
    EXPECT_FLOAT_EQ(splash->scaleX, 1.f);
    EXPECT_FLOAT_EQ(splash->scaleY, 1.f);
    // Drawn above the splash: later among equal z orders.
    const auto& children = splash->getChildren();
    // Fatal on a wrong count, because the two lines after it index the list.
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], splash->splashSprite);
    EXPECT_EQ(children[1], splash->playSprite);

    EXPECT_TRUE(host.called("hideMore"));
    EXPECT_FALSE(host.called("sendScreen"));  // the splash has no analytics screen
    EXPECT_TRUE(audio.empty());

    // It has no timer: a long wait changes nothing.
    advance(30);
    EXPECT_EQ(runningLayerName(), "SplashActivity");
}

TEST_F(SplashActivityTest, StartsWhenTheFingerLiftsOnThePlayButtonNotBefore) {
    touch(TouchPhase::Began, 398, 177);
    frames(2);
    EXPECT_FALSE(heard("BG.ogg"));
    EXPECT_EQ(runningLayerName(), "SplashActivity");

    // The lift is a little away from the press but still on the button. The log line checked below
    // carries the lift's coordinates, 400 and 180, not those of the press.
    touch(TouchPhase::Ended, 400, 180);
    EXPECT_TRUE(heard("audio: music \"BG.ogg\" loop=1"));
    EXPECT_TRUE(heard("audio: music volume 10"));
    EXPECT_TRUE(logged("method called"));
    EXPECT_TRUE(logged("ccp(POSX*400,POSY*180)"));
    // The music starts within the lift itself, but the scene changes on the next frame, so the new
    // layer can be seen only after this.
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
}

TEST_F(SplashActivityTest, MoreFingersLiftingOnTheButtonBeforeTheSwitchStartOnlyOnce) {
    for (int id = 0; id < 4; ++id) touch(TouchPhase::Began, 398, 177, id);
    // All four lifts arrive without a frame between them, so the splash is still the running scene
    // for each one. The start must therefore guard itself against being repeated; the scene switch
    // comes too late to do it.
    for (int id = 0; id < 4; ++id) touch(TouchPhase::Ended, 398, 177, id);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "method called"), 1);
    EXPECT_EQ(std::count(audio.begin(), audio.end(), "audio: music \"BG.ogg\" loop=1"), 1);
    const auto names = host.names();
    // The splash reports no analytics screen, so a single report means a single main menu was
    // built.
    EXPECT_EQ(std::count(names.begin(), names.end(), "sendScreen"), 1);  // one main menu
}

TEST_F(SplashActivityTest, ALiftOffThePlayButtonOnlyNotesWhereItWas) {
    struct Case {
        const char* what;
        Vec2 down, up;
    };
    // The box spans x 248 to 548 and y 117 to 237. Taking the edges from the sprite keeps the two
    // near misses, 550 and 239, just outside even if the picture's size changes.
    const Rect button = splash->playSprite->boundingBox();  // 300 x 120 around (398, 177)
    const Case cases[] = {
        {"tap on the splash", {384, 700}, {384, 700}},
        {"slid off the button", {398, 177}, {398, 600}},
        {"lifted just right of the button", {398, 177}, {button.maxX() + 2, 177}},
        {"lifted just above the button", {398, 177}, {398, button.maxY() + 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        touch(TouchPhase::Began, c.down.x, c.down.y);
        touch(TouchPhase::Moved, c.up.x, c.up.y);
        touch(TouchPhase::Ended, c.up.x, c.up.y);
        frames(1);
        EXPECT_EQ(runningLayerName(), "SplashActivity");
        // The stored point is that of the lift, not the press, even when the finger slid off the
        // button.
        EXPECT_EQ(splash->touchPoint, c.up);
    }
    EXPECT_FALSE(heard("BG.ogg"));
    EXPECT_FALSE(logged("method called"));
    // Logs pile up over the whole loop, so the first case's line is still there to find.
    EXPECT_TRUE(logged("ccp(POSX*384,POSY*700)"));
}

TEST_F(SplashActivityTest, TheBackKeyAsksTheHostAndStays) {
    director().handleBackKey();
    frames(1);
    EXPECT_TRUE(logged("Open Web View......"));
    EXPECT_TRUE(logged("Back Key Click"));
    EXPECT_TRUE(host.called("getInstance"));
    EXPECT_EQ(runningLayerName(), "SplashActivity");
}

// A missing play picture leaves an empty sprite of no size in its place:
// nothing to see, so nothing to tap, not even its own position. Played on an
// empty asset directory and on the real assets less the play picture.
struct MissingPictureCase {
    const char* name;
    // Whether the splash picture is copied into the test's asset directory. The play picture is
    // left out in both cases.
    bool keepSplashPicture;
};

// Derives from the plain game fixture, not from SplashActivityTest, whose SetUp would boot with
// the normal assets before the asset root could be changed.
class SplashWithoutPlayPicture : public gametest::GameTest,
                                 public ::testing::WithParamInterface<MissingPictureCase> {};

TEST_P(SplashWithoutPlayPicture, NoTapStartsTheGameAndNothingBreaks) {
    const auto dir = dataDir / GetParam().name;
    std::filesystem::create_directories(dir);
    if (GetParam().keepSplashPicture)
        std::filesystem::copy_file(std::filesystem::path(TAVOLIN_ASSET_DIR) / "splash_elvora_portarit.png",
                                   dir / "splash_elvora_portarit.png");
    // Must come before boot(), which loads the splash's pictures.
    FileSystem::setAssetRoot(dir.string());
    boot();
    auto* bare = runningLayer<SplashActivity>();
    ASSERT_NE(bare, nullptr);
    // The sprite object itself still exists and keeps its place; only its texture is null, so code
    // that positions it or asks for its box needs no special case.
    EXPECT_EQ(bare->playSprite->getTexture(), nullptr);
    EXPECT_EQ(bare->splashSprite->getTexture() != nullptr, GetParam().keepSplashPicture);
    EXPECT_EQ(bare->playSprite->getPosition(), Vec2(398, 177));
    // The first point is the sprite's own position: a box of no size that counted its edges as
    // inside would still contain it. The second would lie on the button if the picture were there,
    // and the third is well away from it.
    for (const Vec2 at : {Vec2(398, 177), Vec2(420, 190), Vec2(100, 100)}) {
        tap(at.x, at.y);
        frames(2);
        EXPECT_EQ(runningLayerName(), "SplashActivity") << "tap at " << at.x << ", " << at.y;
    }
    director().handleBackKey();
    frames(2);
    EXPECT_EQ(runningLayerName(), "SplashActivity");
    EXPECT_FALSE(heard("BG.ogg"));
    EXPECT_FALSE(logged("method called"));
    EXPECT_TRUE(logged("play_portrait.png"));
}

// The case name serves as both the test name's suffix and the asset directory's name. It has to be
// unique and made of characters gtest accepts, so no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Assets, SplashWithoutPlayPicture,
                         ::testing::Values(MissingPictureCase{"NoAssets", false},
                                           MissingPictureCase{"OnlyThePlayPictureMissing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
