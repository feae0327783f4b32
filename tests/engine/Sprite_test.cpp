/*
 * Checks how a sprite derives its size, region and quad from a texture or a cached frame, and what
 * creation returns when its source is missing. Appearance is tested by visiting a sprite with a
 * renderer that records quads instead of drawing them, so no pixels are compared. The fixture
 * starts with both caches purged and supplies one 10 by 6 texture.
 */
#include "engine/Sprite.h"

#include <gtest/gtest.h>

#include "PixelTestSupport.h"
#include "engine/FileSystem.h"
#include "engine/Renderer.h"
#include "engine/SpriteFrame.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"

namespace engine {
namespace {

using testing::LogCapture;

/// Remembers the quads a node tree asks for.
class RecordingRenderer : public NullRenderer {
public:
    // Stores a copy of the command, so its values can be read after the visit has returned.
    void drawQuad(const QuadCommand& q) override { quads.push_back(q); }
    std::vector<QuadCommand> quads;
};

class SpriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        TextureCache::purge();
        SpriteFrameCache::purge();
        m_tex = testing::solidTexture(10, 6, testing::kRed);
    }
    void TearDown() override {
        // Released here and not in the fixture's destructor, so the test's own reference is gone
        // before the caches are purged and the pool is drained.
        m_tex.reset();
        TextureCache::purge();
        SpriteFrameCache::purge();
        AutoreleasePool::drain();
    }
    RefPtr<Texture2D> m_tex;
};

TEST_F(SpriteTest, ContentSizeFollowsTextureAndRegion) {
    Sprite* s = Sprite::createWithTexture(m_tex.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getContentSize(), Size(10, 6));
    EXPECT_EQ(s->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(s->getTextureRect(), Rect(0, 0, 10, 6));
    s->setTextureRect(Rect(2, 1, 3, 4));
    EXPECT_EQ(s->getContentSize(), Size(3, 4));
    RefPtr<Texture2D> other(testing::solidTexture(5, 7, testing::kBlue));
    // A new texture discards the earlier 3 by 4 region: the sprite now covers the whole 5 by 7
    // picture.
    s->setTexture(other.get());
    EXPECT_EQ(s->getContentSize(), Size(5, 7));
    EXPECT_EQ(s->getTexture(), other.get());
    s->setTexture(nullptr);
    EXPECT_EQ(s->getTexture(), nullptr);
    EXPECT_EQ(s->getContentSize(), Size(0, 0));

    Sprite* region = Sprite::createWithTexture(m_tex.get(), Rect(1, 1, 4, 2));
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->getContentSize(), Size(4, 2));
}

TEST_F(SpriteTest, CreationFailuresGiveNullptr) {
    EXPECT_EQ(Sprite::createWithTexture(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithTexture(nullptr, Rect(0, 0, 1, 1)), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(Sprite::createWithSpriteFrameName("never-added"), nullptr);
    Sprite* empty = Sprite::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
}

TEST_F(SpriteTest, MissingPictureGivesNullptrAndOneLogLine) {
    LogCapture log;
    EXPECT_EQ(Sprite::create("no-such-picture.png"), nullptr);
    EXPECT_EQ(Sprite::create("no-such-picture.png"), nullptr);
    // Counting the lines of both attempts together shows that the repeated failure adds no second
    // message, nor a different one.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("no-such-picture.png"), std::string::npos);
}

TEST_F(SpriteTest, FramesShownAndCompared) {
    SpriteFrame* left = SpriteFrame::create(m_tex.get(), Rect(0, 0, 5, 6));
    // Same texture and size as left; just the x origin differs, so a comparison that ignored the
    // region's position would fail below.
    SpriteFrame* right = SpriteFrame::create(m_tex.get(), Rect(5, 0, 5, 6));
    SpriteFrameCache::instance().addSpriteFrame(right, "right");
    Sprite* s = Sprite::createWithSpriteFrameName("right");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isFrameDisplayed(right));
    EXPECT_FALSE(s->isFrameDisplayed(left));
    EXPECT_FALSE(s->isFrameDisplayed(nullptr));
    s->setDisplayFrame(left);
    EXPECT_TRUE(s->isFrameDisplayed(left));
    s->setDisplayFrame(nullptr);
    EXPECT_TRUE(s->isFrameDisplayed(left)) << "a null frame changes nothing";
    SpriteFrame* now = s->displayFrame();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(s->isFrameDisplayed(now));
    EXPECT_EQ(now->getRect(), Rect(0, 0, 5, 6));
    EXPECT_EQ(Sprite::create()->displayFrame(), nullptr);
}

TEST_F(SpriteTest, DrawsOneQuadWithItsOwnAppearance) {
    Sprite* s = Sprite::createWithTexture(m_tex.get(), Rect(1, 2, 4, 3));
    s->setColor({10, 20, 30});
    s->setOpacity(77);
    s->setFlipX(true);
    s->setBlendFunc(BlendFunc::additive());
    s->setPosition(50, 60);
    RecordingRenderer r;
    const AffineTransform root{1, 0, 0, -1, 0, 100};
    s->visit(r, root);
    ASSERT_EQ(r.quads.size(), 1u);
    const QuadCommand& q = r.quads[0];
    EXPECT_EQ(q.texture, m_tex.get());
    EXPECT_EQ(q.source, Rect(1, 2, 4, 3));
    EXPECT_EQ(q.size, Size(4, 3));
    EXPECT_TRUE(q.flipX);
    EXPECT_FALSE(q.flipY);
    EXPECT_EQ(q.color, (Color3B{10, 20, 30}));
    EXPECT_EQ(q.opacity, 77);
    EXPECT_EQ(q.blend, BlendFunc::additive());
    // The quad's origin is the content rectangle's lower-left corner.
    const Vec2 origin = q.toTarget.apply({0, 0});
    // The 4 by 3 sprite is anchored at its middle, so its lower-left corner lies at (50 - 2, 60 -
    // 1.5) = (48, 58.5). The root transform maps y to 100 - y, which gives 41.5.
    EXPECT_FLOAT_EQ(origin.x, 48.f);
    EXPECT_FLOAT_EQ(origin.y, 100.f - 58.5f);

    // Empties the recording so that the last check counts new quads alone; q refers into this
    // vector and must not be read afterwards.
    r.quads.clear();
    s->setOpacity(0);
    s->visit(r, root);
    Sprite::create()->visit(r, root);
    EXPECT_TRUE(r.quads.empty()) << "transparent and empty sprites draw nothing";
}

}  // namespace
}  // namespace engine
