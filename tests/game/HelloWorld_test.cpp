// The main menu: its set-up, the settings panel's timing, the sound switch,
// the screenshot share (and a save that fails), the title tap, the play
// button and the Back key.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "GameFixture.h"
#include "app/Globals.h"
#include "engine/BackgroundWork.h"
#include "engine/FileSystem.h"
#include "engine/Image.h"
#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "scenes/HelloWorld.h"

using tavolin::VyrButtonImage;

using tavolin::HelloWorld;

using namespace engine;

namespace {

// Where things are, grid points.
constexpr Vec2 kSettingButton{80, 960};
constexpr Vec2 kPlayButton{226, 303};
constexpr Vec2 kTitle{377, 661};

// Each test calls start() itself instead of leaving it to a SetUp, because some must change
// sound_flag or the asset root before the scene is built.
class HelloWorldTest : public gametest::GameTest {
protected:
    void start() {
        boot("HelloWorld");
        menu = runningLayer<HelloWorld>();
        ASSERT_NE(menu, nullptr);
    }
    /// Where an unfolded panel button sits on screen (its menu is at grid (0, 270)).
    Vec2 onScreen(const Node* item) const { return item->getPosition() + menu->settingsMenu->getPosition(); }
    // The wait of 1.05 s ends just after the panel enables its buttons, which happens one second
    // after the tap. A tap on sound or share before that moment would go unanswered.
    void unfoldAndWait() {
        tap(kSettingButton.x, kSettingButton.y);
        advance(1.05);
        ASSERT_TRUE(menu->soundItem->isEnabled());
    }
    // Gives an empty name when the node is no Sprite or has no texture, so a missing picture shows
    // up as a failed comparison and not as a crash.
    [[nodiscard]] static std::string pictureOf(Node* image) {
        auto* sprite = dynamic_cast<Sprite*>(image);
        return sprite && sprite->getTexture() ? sprite->getTexture()->getFileName() : "";
    }
    // Null until start() has run. It points into the running scene, so the tests leave it alone
    // once the play button has opened the next one.
    HelloWorld* menu = nullptr;
};

TEST_F(HelloWorldTest, SetUpBuildsTheMenuAndGreetsTheHost) {
    start();
    EXPECT_TRUE(host.called("showMore"));
    EXPECT_TRUE(host.called("mainScreenTrue"));
    // Reading back() also checks the order: the screen report has to be the last host call of the
    // set-up.
    EXPECT_EQ(host.calls.back(),
              "com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V \"Tavolin_HelloWorld\"");
    EXPECT_TRUE(heard("effect \"hair do design.ogg\""));

    // The middle of the 768 x 1024 grid.
    EXPECT_EQ(menu->backgroundSprite->getPosition(), Vec2(384, 512));
    ASSERT_NE(menu->starParticle, nullptr);
    EXPECT_EQ(menu->starParticle->getPosition(), Vec2(384, 512));
    // The left shower is flipped, but the two places are no mirror images: the right one is 768 -
    // 743 = 25 points from its edge and the left one 12, at slightly different heights.
    EXPECT_EQ(menu->showerRight->getPosition(), Vec2(743, 578));
    EXPECT_FALSE(menu->showerRight->isFlipX());
    EXPECT_EQ(menu->showerLeft->getPosition(), Vec2(12, 564));
    EXPECT_TRUE(menu->showerLeft->isFlipX());

    // The title starts above the window, drops in within 1 s and turns over
    // like a card (scale x through -1) and back by 3 s.
    EXPECT_EQ(menu->titleSprite->getPosition(), Vec2(377, 2000));
    advance(1.0);
    EXPECT_NEAR(menu->titleSprite->getPositionY(), 661, 0.01);
    advance(1.0);
    EXPECT_NEAR(menu->titleSprite->getScaleX(), -1.f, 0.05);
    advance(1.0);
    EXPECT_NEAR(menu->titleSprite->getScaleX(), 1.f, 0.01);
    // The card turn is played on scale x alone, so the height has to come through unchanged.
    EXPECT_FLOAT_EQ(menu->titleSprite->getScaleY(), 1.f);
}

TEST_F(HelloWorldTest, ThePlayButtonGrowsWhileTurningAndTurnsAgainEveryFourSeconds) {
    start();
    EXPECT_EQ(menu->playMenu->getPosition(), kPlayButton);
    EXPECT_FLOAT_EQ(menu->playItem->getScale(), 0.f);
    EXPECT_EQ(menu->playSpinState, 1);
    struct Step {
        double at;
        float rotation;
    };
    // Grows in its first turn (1 s); jellyonplay turns it at 2, 6, 10 s.
    const Step steps[] = {{1.0, 360}, {3.0, 720}, {5.0, 720}, {7.0, 1080}, {9.0, 1080}, {11.0, 1440}};
    // Rotation adds up and never falls back to 0. The samples alternate between the end of a turn
    // and the rest after it: the turn begun at 2 s has reached 720 at 3 s, 5 s still shows 720,
    // and the turn begun at 6 s makes it 1080 at 7 s.
    double now = 0;
    for (const Step& s : steps) {
        // The table holds times since the start while advance() takes a duration, so going from
        // 1.0 to 3.0 advances by 2.0.
        advance(s.at - now);
        now = s.at;
        SCOPED_TRACE(now);
        EXPECT_NEAR(menu->playItem->getRotation(), s.rotation, 0.01);
    }
    // Half size is where the growing ends; the later turns must not change it.
    EXPECT_FLOAT_EQ(menu->playItem->getScale(), 0.5f);
}

TEST_F(HelloWorldTest, ThePlayButtonFiresOnTheLiftEvenWhileItIsStillGrowing) {
    start();
    // Off the centre on purpose. A button without any size still takes a tap on its exact centre,
    // so only a point beside it shows that there is nothing to hit at scale 0.
    const Vec2 offCentre = kPlayButton + Vec2(15, 10);
    tap(offCentre.x, offCentre.y);  // still at scale 0: nothing to hit
    frames(1);
    EXPECT_FALSE(heard("Play Button.ogg"));
    // Half-way through the growing, which lasts one second.
    advance(0.5);
    touch(TouchPhase::Began, offCentre.x, offCentre.y);
    // The finger coming down must not fire; the sound and the scene change wait for the lift.
    EXPECT_FALSE(heard("Play Button.ogg"));
    touch(TouchPhase::Ended, offCentre.x, offCentre.y);
    EXPECT_TRUE(heard("effect \"Play Button.ogg\""));
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(HelloWorldTest, TwoPlayTapsWithinOneFrameOpenOneModeSelect) {
    start();
    advance(1.0);
    for (int i = 0; i < 2; ++i) tap(kPlayButton.x, kPlayButton.y);  // no frame in between
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    const auto names = host.names();
    // The scene name alone would look the same if both taps had been acted on. One ad and one
    // sound prove that the second tap did nothing.
    EXPECT_EQ(std::count(names.begin(), names.end(), "showInterstitialAd"), 1);
    EXPECT_EQ(heardCount("Play Button.ogg"), 1);
}

TEST_F(HelloWorldTest, ThePanelStartsFoldedWithItsButtonsStackedAndOff) {
    sound_flag = 0;  // the panel shows what the flag says
    start();
    ASSERT_NE(menu->settingsMenu, nullptr);
    EXPECT_EQ(menu->settingsMenu->getPosition(), Vec2(0, 270));
    EXPECT_EQ(menu->settingsMenu->getZOrder(), 5);
    const std::vector<Node*> order{menu->soundItem, menu->shareItem, menu->settingItem};
    EXPECT_EQ(menu->settingsMenu->getChildren(), order);  // the settings button is drawn on top
    // All three share one place. With the menu at (0, 270) that is (80, 960) on screen, the point
    // kSettingButton taps.
    for (VyrButtonImage* item : {menu->settingItem, menu->soundItem, menu->shareItem}) {
        EXPECT_EQ(item->getPosition(), Vec2(80, 690));
        EXPECT_FLOAT_EQ(item->getScaleX(), 1.f);
        // Squeezing the height to 0.8 gives the 100 x 80 buttons that the share test reckons with.
        EXPECT_FLOAT_EQ(item->getScaleY(), 0.8f);
    }
    EXPECT_EQ(menu->settingItem->getTag(), 1000);
    EXPECT_EQ(menu->soundItem->getTag(), 1002);
    EXPECT_EQ(menu->shareItem->getTag(), 1003);
    // With the buttons stacked, only the settings button may be enabled, or a tap there could
    // reach sound or share.
    EXPECT_TRUE(menu->settingItem->isEnabled());
    EXPECT_FALSE(menu->soundItem->isEnabled());
    EXPECT_FALSE(menu->shareItem->isEnabled());
    EXPECT_EQ(menu->panelOpen, 0);
    // Both states carry the same picture, so pressing the button doesn't flash the opposite
    // setting.
    EXPECT_EQ(pictureOf(menu->soundItem->getNormalImage()), "Menu_SoundOff.png");
    EXPECT_EQ(pictureOf(menu->soundItem->getSelectedImage()), "Menu_SoundOff.png");
}

TEST_F(HelloWorldTest, UnfoldingSlidesTheButtonsOutAndEnablesThemOneSecondLater) {
    start();
    tap(kSettingButton.x, kSettingButton.y);
    // The state changes at the tap itself, not when the slide is over.
    EXPECT_EQ(menu->panelOpen, 1);
    EXPECT_EQ(heardCount("effect \"other button.mp3\""), 1);
    // The two waits bracket the one-second mark: still off at 0.9 s, on at 0.9 + 0.15 = 1.05 s.
    advance(0.9);
    EXPECT_FALSE(menu->soundItem->isEnabled());
    EXPECT_FALSE(menu->shareItem->isEnabled());
    advance(0.15);
    EXPECT_TRUE(menu->soundItem->isEnabled());
    EXPECT_TRUE(menu->shareItem->isEnabled());
    // In a row right of the settings button, 15 points apart (each 100 wide).
    EXPECT_NEAR(onScreen(menu->soundItem).x, 80 + 115, 0.01);
    // Second in the row: 2 x (100 wide + 15 gap) = 230 points from the settings button.
    EXPECT_NEAR(onScreen(menu->shareItem).x, 80 + 230, 0.01);
    EXPECT_NEAR(onScreen(menu->shareItem).y, 960, 0.01);
}

TEST_F(HelloWorldTest, TwoSettingsTapsWithinOneSecondFoldThePanelBeforeItsButtonsEverAnswer) {
    start();
    tap(kSettingButton.x, kSettingButton.y);
    // Kept to check that the second tap stops this very sound before it plays its own under a new
    // id.
    const unsigned int firstClick = menu->clickSoundId;
    advance(0.5);
    tap(kSettingButton.x, kSettingButton.y);
    EXPECT_EQ(menu->panelOpen, 0);
    EXPECT_TRUE(heard("audio: stop effect " + std::to_string(firstClick)));
    EXPECT_NE(menu->clickSoundId, firstClick);
    // The pending enable went with the fold: they stay off and slide back.
    advance(1.5);
    // Two seconds after the first tap, well past the moment when its enable would have come.
    EXPECT_FALSE(menu->soundItem->isEnabled());
    EXPECT_FALSE(menu->shareItem->isEnabled());
    EXPECT_EQ(menu->soundItem->getPosition(), Vec2(80, 690));
    EXPECT_EQ(menu->shareItem->getPosition(), Vec2(80, 690));
    // Folded, a tap where the sound button was does nothing.
    tap(195, 960);
    // The tap at x = 80 + 115 would have switched the flag to 0 had the sound button still
    // answered there.
    EXPECT_EQ(sound_flag, 1);
}

class HelloWorldSoundTest : public HelloWorldTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HelloWorldSoundTest, TheSoundButtonSwitchesPicturesVolumesAndTheFlag) {
    start();
    unfoldAndWait();
    if (GetParam()) {
        // A share empties the texture cache; the switch must still find its
        // pictures without reading a file.
        advance(2.1);
        const Vec2 share = onScreen(menu->shareItem);
        tap(share.x, share.y);
        advance(2.1);
        ASSERT_TRUE(menu->soundItem->isEnabled());
    }
    struct Step {
        int flag;
        const char* picture;
        const char* volume;
    };
    const Step steps[] = {{0, "Menu_SoundOff.png", "volume 0"},
                          {1, "Menu_SoundOn.png", "volume 10"},
                          {0, "Menu_SoundOff.png", "volume 0"}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.picture);
        audio.clear();
        const Vec2 at = onScreen(menu->soundItem);
        const std::size_t cached = TextureCache::instance().count();
        tap(at.x, at.y);
        EXPECT_EQ(TextureCache::instance().count(), cached) << "the tap loaded a picture";
        EXPECT_EQ(sound_flag, s.flag);
        EXPECT_TRUE(heard(std::string("audio: music ") + s.volume));
        EXPECT_TRUE(heard(std::string("audio: effects ") + s.volume));
        EXPECT_TRUE(heard("effect \"other button.mp3\""));
        EXPECT_EQ(pictureOf(menu->soundItem->getNormalImage()), s.picture);
        EXPECT_EQ(pictureOf(menu->soundItem->getSelectedImage()), s.picture);
    }
}

INSTANTIATE_TEST_SUITE_P(FreshAndAfterAShare, HelloWorldSoundTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AfterAShare" : "Fresh"; });

TEST_F(HelloWorldTest, TheTitleAnswersTapsOnlyFromThreeSecondsOnAndThenPausesOneAndAHalf) {
    start();
    advance(2.5);
    tap(kTitle.x, kTitle.y);
    EXPECT_EQ(heardCount("hair do design.ogg"), 1);  // only the greeting of the set-up
    // 2.5 + 0.6 = 3.1 s after the start, just past the three seconds.
    advance(0.6);

    tap(kTitle.x, kTitle.y);
    EXPECT_EQ(heardCount("hair do design.ogg"), 2);
    EXPECT_FALSE(menu->isTouchEnabled());
    // The end of the squeeze, when the title is at its smallest.
    advance(0.5);
    EXPECT_NEAR(menu->titleSprite->getScaleX(), 0.5f, 0.01);
    EXPECT_NEAR(menu->titleSprite->getScaleY(), 0.5f, 0.01);
    tap(kTitle.x, kTitle.y);  // still paused
    EXPECT_EQ(heardCount("hair do design.ogg"), 2);
    // 0.5 + 1.05 = 1.55 s after the tap: touches are back while the title is still springing.
    advance(1.05);
    EXPECT_TRUE(menu->isTouchEnabled());
    // Now 1.75 s after the tap, past the 0.5 + 0.2 + 1 = 1.7 s of the whole movement.
    advance(0.2);  // squeeze 0.5 s, rest 0.2 s, spring back 1 s
    EXPECT_NEAR(menu->titleSprite->getScaleX(), 1.f, 0.01);
    tap(kTitle.x, kTitle.y);
    EXPECT_EQ(heardCount("hair do design.ogg"), 3);
}

TEST_F(HelloWorldTest, ShareSavesTheMenuWithoutItsButtonsAndHandsItToTheHost) {
    start();
    director().setRenderer(std::make_unique<SoftwareRenderer>());  // real pixels for the picture
    unfoldAndWait();
    host.calls.clear();
    const Vec2 at = onScreen(menu->shareItem);
    tap(at.x, at.y);

    // Right after the share, in the same frame: the menu as the player sees it.
    Scene* scene = director().getRunningScene();
    RenderTexture* seen = RenderTexture::create(768, 1024);
    ASSERT_NE(seen, nullptr);
    seen->begin();
    seen->drawNode(scene);
    seen->end();
    const Image visible = seen->newImage();

    // The picture is written behind the scenes; the host gets it a quarter
    // of a second later, at the same game time however long the write took.
    EXPECT_FALSE(host.called("SaveImageAndroidJNI"));
    EXPECT_FALSE(logged("Image Captured Successfully"));
    advance(0.2);
    EXPECT_FALSE(host.called("SaveImageAndroidJNI"));
    advance(0.1);
    EXPECT_TRUE(host.called("SaveImageAndroidJNI"));

    const auto file = dataDir / "Image_Save.png";
    ASSERT_TRUE(std::filesystem::exists(file));
    // Written through a temporary file and a rename: nothing else is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(dataDir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("Image_Save") != std::string::npos) {
            EXPECT_EQ(name, "Image_Save.png");
        }
    }
    const Image saved = Image::fromFile(file.string());
    {
        // Written with its alpha channel (8-bit RGBA), though the screen is opaque.
        std::ifstream in(file, std::ios::binary);
        char header[26] = {};
        in.read(header, sizeof header);
        EXPECT_EQ(int(header[24]), 8) << "bit depth";
        EXPECT_EQ(int(header[25]), 6) << "colour type";
    }
    ASSERT_EQ(saved.width(), 768);
    ASSERT_EQ(saved.height(), 1024);

    // The buttons were hidden for the picture only: they differ there, and
    // nowhere else.
    // The play button (160 x 160 about (226, 303)) and the unfolded panel row
    // (three 100 x 80 buttons from x = 30), each with 2 points to spare.
    const Rect hidden[] = {Rect(144, 221, 164, 164), Rect(28, 918, 334, 84)};
    int differentInside[2] = {0, 0};
    int differentOutside = 0;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 768; ++x) {
            if (saved.pixel(x, y) == visible.pixel(x, y)) continue;
            const Vec2 grid{float(x) + 0.5f, 1024.f - float(y) - 0.5f};
            bool inside = false;
            for (int i = 0; i < 2; ++i)
                if (hidden[i].containsPoint(grid)) {
                    ++differentInside[i];
                    inside = true;
                }
            if (!inside) ++differentOutside;
        }
    EXPECT_GT(differentInside[0], 1000);  // the play button
    EXPECT_GT(differentInside[1], 3000);  // the three panel buttons
    EXPECT_EQ(differentOutside, 0);
    for (Node* item : {static_cast<Node*>(menu->playItem), static_cast<Node*>(menu->settingItem),
                       static_cast<Node*>(menu->soundItem), static_cast<Node*>(menu->shareItem)})
        EXPECT_TRUE(item->isVisible());

    EXPECT_TRUE(logged("Image Captured Successfully"));
    const std::vector<std::string> expected{
        "com/elvora/tavolin/Tavolin.hideMore ()Lcom/elvora/tavolin/Tavolin;",
        "com/elvora/tavolin/AndroidJNI.SaveImageAndroidJNI (Ljava/lang/String;)V \"Image_Save.png\""};
    EXPECT_EQ(host.calls, expected);
}

// Without worker threads (the browser) the tap only draws and copies the
// menu; the frames after it encode the picture, and the host still gets the
// whole file a quarter of a second after the tap.
TEST_F(HelloWorldTest, WithoutWorkerThreadsTheShareIsWrittenByTheFramesAfterTheTap) {
    BackgroundWork::setEnabled(false);
    const struct WorkersBack {
        ~WorkersBack() { BackgroundWork::setEnabled(true); }
    } workersBack;
    start();
    director().setRenderer(std::make_unique<SoftwareRenderer>());
    unfoldAndWait();
    const auto file = dataDir / "Image_Save.png";
    std::filesystem::remove(file);
    const Vec2 at = onScreen(menu->shareItem);
    tap(at.x, at.y);
    EXPECT_FALSE(std::filesystem::exists(file)) << "the tap itself encoded the picture";
    EXPECT_TRUE(BackgroundWork::busy());
    advance(0.3);
    EXPECT_TRUE(host.called("SaveImageAndroidJNI"));
    const Image saved = Image::fromFile(file.string());
    EXPECT_EQ(saved.width(), 768);
    EXPECT_EQ(saved.height(), 1024);
}

TEST_F(HelloWorldTest, AfterAShareEverythingRestsTwoSecondsAndTheMoreButtonReturnsAtHalfASecond) {
    start();
    unfoldAndWait();
    // With the 1.05 s of the unfolding this makes 3.15 s since the start.
    advance(2.1);  // the title answers taps by now
    ASSERT_TRUE(menu->isTouchEnabled());
    // The set-up has already called showMore, which would hide whether the share calls it again.
    host.calls.clear();
    const Vec2 at = onScreen(menu->shareItem);
    tap(at.x, at.y);
    EXPECT_FALSE(menu->isTouchEnabled());
    EXPECT_FALSE(menu->playItem->isEnabled());
    EXPECT_FALSE(menu->soundItem->isEnabled());
    EXPECT_FALSE(menu->shareItem->isEnabled());
    // Each moment is bracketed, counted from the tap: 0.45 and 0.55 s around the half second, then
    // 1.9 and 2.05 s around the two seconds.
    advance(0.45);
    EXPECT_FALSE(host.called("showMore"));
    advance(0.1);
    EXPECT_TRUE(host.called("showMore"));
    advance(1.35);
    EXPECT_FALSE(menu->playItem->isEnabled());
    advance(0.15);
    EXPECT_TRUE(menu->isTouchEnabled());
    EXPECT_TRUE(menu->playItem->isEnabled());
    EXPECT_TRUE(menu->soundItem->isEnabled());
    EXPECT_TRUE(menu->shareItem->isEnabled());
}

struct BrokenSave {
    const char* what;
    // Runs once the panel is unfolded and just before the share is tapped, so the menu itself is
    // built on a working directory. A plain function pointer, so the lambdas given below can't
    // capture anything.
    void (*breakIt)(const std::filesystem::path& dataDir);
};

class HelloWorldBrokenSaveTest : public HelloWorldTest, public ::testing::WithParamInterface<BrokenSave> {};

TEST_P(HelloWorldBrokenSaveTest, IsNeitherReportedAsCapturedNorShared) {
    start();
    unfoldAndWait();
    GetParam().breakIt(dataDir);
    logs.clear();
    host.calls.clear();
    const Vec2 at = onScreen(menu->shareItem);
    tap(at.x, at.y);
    advance(0.3);
    EXPECT_FALSE(logged("Image Captured Successfully"));
    EXPECT_TRUE(logged("could not be saved"));
    EXPECT_FALSE(host.called("SaveImageAndroidJNI"));
    EXPECT_TRUE(menu->playItem->isVisible());
    EXPECT_TRUE(menu->shareItem->isVisible());
    advance(2.1);  // and the menu comes back as after any share
    EXPECT_TRUE(menu->playItem->isEnabled());
    EXPECT_TRUE(menu->shareItem->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Save, HelloWorldBrokenSaveTest,
    ::testing::Values(BrokenSave{"the writable directory lies under a plain file",
                                 [](const std::filesystem::path& d) {
                                     // The stream is a temporary and closes at the end of this
                                     // statement, so the file exists before a path below it is
                                     // set. No directory can be made under a plain file.
                                     std::ofstream(d / "plain-file") << "not a directory";
                                     FileSystem::setWritablePath((d / "plain-file" / "data").string());
                                 }},
                      BrokenSave{"a directory stands where the picture goes",
                                 [](const std::filesystem::path& d) {
                                     // The inner directory keeps Image_Save.png from being empty,
                                     // so it can't simply be removed or replaced by the rename.
                                     std::filesystem::create_directories(d / "Image_Save.png" / "x");
                                 }}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in these names, so the
        // descriptions with their spaces won't do.
        return info.index == 0 ? std::string("WritableDirUnderAFile") : std::string("DirectoryInTheWay");
    });

TEST_F(HelloWorldTest, TheBackKeyStopsTheEffectsAndLeavesTheRestToTheHost) {
    start();
    director().handleBackKey();
    frames(1);
    EXPECT_TRUE(heard("audio: stop all effects"));
    EXPECT_TRUE(logged("Open Web View......"));
    EXPECT_TRUE(host.called("getInstance"));
    // The key itself doesn't leave the menu; the same scene is still running a frame later.
    EXPECT_EQ(runningLayerName(), "HelloWorld");
}

TEST_F(HelloWorldTest, WithoutAnyPictureOrSoundEveryButtonStillWorks) {
    const auto empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    FileSystem::setAssetRoot(empty.string());
    start();
    ASSERT_NE(menu->starParticle, nullptr);  // an emitter of nothing
    // Empty buttons have no size and nothing to see: a tap even on their very
    // centre does nothing, while their actions still work when reached.
    advance(3.1);
    tap(kTitle.x, kTitle.y);
    tap(kSettingButton.x, kSettingButton.y);
    EXPECT_EQ(menu->panelOpen, 0);
    menu->ActionOnSettingPanel(menu->settingItem);
    EXPECT_EQ(menu->panelOpen, 1);
    advance(1.05);
    const Vec2 sound = onScreen(menu->soundItem);
    tap(sound.x, sound.y);
    EXPECT_EQ(sound_flag, 1);
    const Vec2 share = onScreen(menu->shareItem);
    tap(share.x, share.y);
    EXPECT_FALSE(logged("Image Captured Successfully"));
    advance(2.1);
    EXPECT_EQ(menu->starParticle->getParticleCount(), 0);
    tap(kPlayButton.x, kPlayButton.y);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HelloWorld");
    menu->onplayclick(menu->playItem);
    frames(1);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

}  // namespace
