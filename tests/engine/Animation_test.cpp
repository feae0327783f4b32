// Frame animations on sprites: which picture shows when, pictures loaded by
// file name, and the failure paths.

#include "engine/Animation.h"

#include <gtest/gtest.h>

#include <random>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "engine/Actions.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/SpriteFrame.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace {

namespace fs = std::filesystem;
using engine::Animate;
using engine::Animation;
using engine::Sprite;
using engine::SpriteFrame;

// Fixture with one sprite in a running scene and three frames cut from one sheet. The sheet is a
// single flat grey, so the tests tell the frames apart by asking the sprite which one it displays,
// not by looking at pixels.
class AnimationTest : public enginetest::EngineTest {
protected:
    static constexpr int kFrames = 3;
    static constexpr float kDelay = 0.1f;  // 6 frames at 60 Hz

    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        sprite = Sprite::create();
        scene->addChild(sprite);
        // One strip texture, three 10 x 10 cells: the frames differ by region.
        const std::vector<std::uint32_t> pixels(30 * 10, 0xff808080u);
        sheet = engine::Texture2D::createWithPixels(pixels, 30, 10);
        ASSERT_NE(sheet.get(), nullptr);
        // The cells start at x = 0, 10 and 20. The fixture holds its own references, so that the
        // frames are still there for tests that run many engine frames.
        for (int i = 0; i < kFrames; ++i) cells.emplace_back(SpriteFrame::create(sheet.get(), {10.f * i, 0, 10, 10}));
    }
    void TearDown() override {
        // Members of a test fixture are destroyed only after TearDown returns, so the references
        // are dropped by hand here, before the base class takes the engine down.
        cells.clear();
        sheet.reset();
        EngineTest::TearDown();
        engine::TextureCache::purge();
    }

    // Each call makes a new Animation over the same three frames, lasting 3 x 0.1 = 0.3 s. The raw
    // pointers are borrowed from cells.
    Animation* strip() {
        std::vector<SpriteFrame*> frames;
        for (auto& c : cells) frames.push_back(c.get());
        return Animation::create(frames, kDelay);
    }
    /// The cell the sprite shows, or -1.
    int shown() const {
        // Goes through the cells in order and stops at the first match; -1 means the sprite shows
        // none of the fixture's frames.
        for (int i = 0; i < kFrames; ++i)
            if (sprite->isFrameDisplayed(cells[std::size_t(i)].get())) return i;
        return -1;
    }

    engine::Scene* scene = nullptr;
    Sprite* sprite = nullptr;
    engine::RefPtr<engine::Texture2D> sheet;
    std::vector<engine::RefPtr<SpriteFrame>> cells;
};

TEST_F(AnimationTest, ShowsTheFirstPictureAtOnceEachNextAfterTheDelayAndKeepsTheLast) {
    Animate* animate = Animate::create(strip());
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), kFrames * kDelay);
    sprite->runAction(animate);
    EXPECT_EQ(shown(), 0) << "the first picture shows as soon as the animation runs";

    struct Mark {
        int framesSoFar;
        int cell;
        bool running;
    };
    // The marks sit on both sides of each change. After 5 frames 0.083 s have passed and cell 0
    // still shows; the 6th reaches 0.1 s and brings cell 1. Frame 18 is 0.3 s, where the action
    // ends, and by frame 40 the last cell is still up.
    const Mark marks[] = {{1, 0, true},  {5, 0, true},  {6, 1, true},   {11, 1, true},
                          {12, 2, true}, {17, 2, true}, {18, 2, false}, {40, 2, false}};
    int done = 0;
    for (const Mark& m : marks) {
        // The marks count frames from the start, so only the difference is run: 1, then 4, then 1,
        // then 5 and so on. They must therefore stay in ascending order.
        frames(m.framesSoFar - done);
        done = m.framesSoFar;
        SCOPED_TRACE(testing::Message() << "after " << m.framesSoFar << " frames");
        EXPECT_EQ(shown(), m.cell);
        EXPECT_EQ(sprite->numberOfRunningActions(), m.running ? 1u : 0u);
    }
}

TEST_F(AnimationTest, RepeatedAndReversedAnimationsCycleThroughTheirPictures) {
    Animate* forward = Animate::create(strip());
    Animate* backward = forward->reverse();
    ASSERT_NE(backward, nullptr);
    sprite->runAction(engine::RepeatForever::create(engine::Sequence::create({forward, backward})));
    // 0.6 s a cycle: 0 1 2 | 2 1 0 | 0 ...
    const int expected[] = {0, 1, 2, 2, 1, 0, 0, 1};
    // Looks first and advances afterwards, so step 0 sees the picture before any frame has run.
    // Step 3 comes after 18 frames, where the reversed half opens with cell 2 again, and step 6
    // after 36, where the new cycle opens with cell 0. That is why both ends appear twice in a
    // row.
    for (int step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(shown(), expected[step]);
        frames(6);
    }
}

TEST_F(AnimationTest, FramesLoadByFileNameAndMissingPicturesAreSkippedAndLoggedOnce) {
    // The random number keeps test runs that overlap from sharing a directory.
    const fs::path dir = fs::temp_directory_path() / ("tavolin-animation-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    // The two pictures differ in size, 2 x 2 and 3 x 2, so the content size also shows which one
    // the sprite has.
    const std::uint32_t red[4] = {0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u};
    const std::uint32_t blue[6] = {0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu, 0xff0000ffu};
    const std::string first = (dir / "first.png").string();
    const std::string second = (dir / "second.png").string();
    const std::string missing = (dir / "missing.png").string();
    ASSERT_TRUE(engine::Image::savePng(first, red, 2, 2));
    ASSERT_TRUE(engine::Image::savePng(second, blue, 3, 2));

    Animation* animation = Animation::create(0.05f);
    EXPECT_TRUE(animation->addSpriteFrameWithFileName(first));
    EXPECT_FALSE(animation->addSpriteFrameWithFileName(missing));
    EXPECT_TRUE(animation->addSpriteFrameWithFileName(second));
    // Asking again for the missing file must fail again, yet add no second line to the log; the
    // count below checks that.
    EXPECT_FALSE(animation->addSpriteFrameWithFileName(missing));
    EXPECT_EQ(animation->getFrameCount(), 2u);
    // Two pictures at 0.05 s each: the two failed additions take up no time.
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.1f);
    int missingLines = 0;
    for (const auto& line : logs)
        if (line.find("missing.png") != std::string::npos) ++missingLines;
    EXPECT_EQ(missingLines, 1);

    sprite->runAction(Animate::create(animation));
    // No frame has run yet, so this also checks that the first picture is set by runAction itself.
    // The file path given to the animation serves as the key in the texture cache.
    EXPECT_EQ(sprite->getTexture(), engine::TextureCache::instance().textureForKey(first));
    EXPECT_EQ(sprite->getContentSize(), engine::Size(2, 2));
    // 6 frames are 0.1 s, the animation's whole length, so the second picture is checked after the
    // end, when it has to remain.
    frames(6);
    EXPECT_EQ(sprite->getTexture(), engine::TextureCache::instance().textureForKey(second));
    EXPECT_EQ(sprite->getContentSize(), engine::Size(3, 2));
    fs::remove_all(dir);
}

TEST_F(AnimationTest, NothingToShowOrNoSpriteToShowItOnChangesNothing) {
    EXPECT_EQ(Animate::create(nullptr), nullptr);
    EXPECT_TRUE(logged("Animate:"));

    // An empty animation lasts nothing and leaves the picture alone.
    sprite->setDisplayFrame(cells[1].get());
    // Cell 1 was set beforehand, not cell 0, so that an animation wrongly falling back to the
    // first picture would be noticed.
    sprite->runAction(Animate::create(Animation::create(0.2f)));
    frames(1);
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    // On a plain node: runs its time, logged once however often it is run.
    engine::Node* plain = engine::Node::create();
    scene->addChild(plain);
    plain->runAction(Animate::create(strip()));
    plain->runAction(Animate::create(strip()));
    // Both actions run side by side on the node, so 18 frames, 0.3 s, are enough to finish the two
    // of them.
    frames(18);
    EXPECT_EQ(plain->numberOfRunningActions(), 0u);
    int lines = 0;
    for (const auto& line : logs)
        if (line.find("Animate: runs on sprites only") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

}  // namespace
