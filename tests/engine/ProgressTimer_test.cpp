/*
 * Runs a progress timer through its geometry, its drawing and the actions that animate it. A
 * fixture builds a white texture, a sprite on it and a timer on that sprite, anew for each fixture
 * test. The bar and radial shapes are first compared as fractions of the sprite, with y pointing
 * up, then as pixels of a rendered frame whose rows run top down. The last tests step progress
 * actions by hand, on a timer and on a plain node, where the log is watched instead.
 */
#include "engine/ProgressTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/Texture2D.h"

namespace {

using engine::ProgressTimer;
using engine::ProgressTimerType;
using engine::Rect;
using engine::RefPtr;
using engine::Vec2;

constexpr int kSide = 64;  // texture and frame side, pixels
// Used both to fill the texture and to recognise a drawn pixel, so coverage is an exact match: a
// pixel blended at an edge counts as uncovered.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

RefPtr<engine::Texture2D> whiteTexture() {
    const std::vector<std::uint32_t> px(kSide * kSide, kWhite);
    return RefPtr<engine::Texture2D>(engine::Texture2D::createWithPixels(px, kSide, kSide));
}

class ProgressTimerTest : public ::testing::Test {
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so the tests use the three
    // pointers without checking them.
    void SetUp() override {
        m_texture = whiteTexture();
        ASSERT_TRUE(m_texture);
        m_sprite = engine::Sprite::createWithTexture(m_texture.get());
        ASSERT_TRUE(m_sprite);
        m_timer = ProgressTimer::create(m_sprite.get());
        ASSERT_TRUE(m_timer);
    }
    // The fixture's own references go first and the pool is drained last, so that objects waiting
    // in it don't carry over into the next test.
    void TearDown() override {
        m_timer.reset();
        m_sprite.reset();
        m_texture.reset();
        engine::AutoreleasePool::drain();
    }

    /// Draws the timer filling a kSide x kSide frame (lower-left at the origin)
    /// and returns whether each pixel was covered, rows top first.
    std::vector<bool> coverage() {
        engine::SoftwareRenderer renderer;
        renderer.beginFrame(kSide, kSide);
        m_timer->setAnchorPoint({0.f, 0.f});
        m_timer->setPosition(0.f, 0.f);
        // Flips y while drawing: a design point at height y lands on frame row 64 - y, so the
        // timer's bottom edge (0) maps to 64 and its top edge (64) to 0.
        const engine::AffineTransform designToFrame{1.f, 0.f, 0.f, -1.f, 0.f, float(kSide)};
        m_timer->visit(renderer, designToFrame);
        renderer.endFrame();
        const engine::FramePixels frame = renderer.frame();
        std::vector<bool> covered;
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) covered.push_back(frame.at(x, y) == kWhite);
        return covered;
    }

    RefPtr<engine::Texture2D> m_texture;
    RefPtr<engine::Sprite> m_sprite;
    RefPtr<ProgressTimer> m_timer;
};

void expectRect(const Rect& got, const Rect& want, const char* what) {
    EXPECT_NEAR(got.minX(), want.minX(), 1e-5f) << what;
    EXPECT_NEAR(got.minY(), want.minY(), 1e-5f) << what;
    EXPECT_NEAR(got.size.width, want.size.width, 1e-5f) << what;
    EXPECT_NEAR(got.size.height, want.size.height, 1e-5f) << what;
}

// The NaN row must stay after the 0 row: its expected 0 is the percentage already held. Midpoint
// and change rate are clamped per component, so (-1, 2) becomes (0, 1).
TEST_F(ProgressTimerTest, PercentageIsClampedAndNaNIgnored) {
    const struct {
        float in;
        float out;
    } cases[] = {{42.5f, 42.5f}, {-5.f, 0.f}, {150.f, 100.f}, {100.f, 100.f}, {0.f, 0.f}, {NAN, 0.f}};
    for (const auto& c : cases) {
        m_timer->setPercentage(c.in);
        EXPECT_EQ(m_timer->getPercentage(), c.out) << c.in;
    }
    m_timer->setMidpoint({-1.f, 2.f});
    EXPECT_EQ(m_timer->getMidpoint(), Vec2(0.f, 1.f));
    m_timer->setBarChangeRate({3.f, -1.f});
    EXPECT_EQ(m_timer->getBarChangeRate(), Vec2(1.f, 0.f));
}

TEST_F(ProgressTimerTest, BarGrowsFromTheMidpointAlongTheChangingAxes) {
    // On each axis the expected extent is 1 - rate * (1 - percent / 100), and the lower edge is
    // midpoint * (1 - extent). From the centre at 50 percent that gives extent 0.5 and edge 0.25.
    // A rate of 0 keeps the axis full, and a rate of 0.5 still shows half at 0 percent. Reversing
    // grows the bar from the opposite end.
    const struct {
        const char* what;
        float percent;
        Vec2 midpoint;
        Vec2 rate;
        bool reverse;
        Rect expected;
    } cases[] = {
        {"left to right", 50.f, {0, 0}, {1, 0}, false, {0.f, 0.f, 0.5f, 1.f}},
        {"right to left", 50.f, {1, 1}, {1, 0}, false, {0.5f, 0.f, 0.5f, 1.f}},
        {"reversed left to right", 50.f, {0, 0}, {1, 0}, true, {0.5f, 0.f, 0.5f, 1.f}},
        {"bottom up", 25.f, {0, 0}, {0, 1}, false, {0.f, 0.f, 1.f, 0.25f}},
        {"from the centre", 50.f, {0.5f, 0.5f}, {1, 1}, false, {0.25f, 0.25f, 0.5f, 0.5f}},
        {"empty", 0.f, {0, 0}, {1, 0}, false, {0.f, 0.f, 0.f, 1.f}},
        {"full", 100.f, {0.3f, 0.7f}, {1, 1}, false, {0.f, 0.f, 1.f, 1.f}},
        {"half rate", 0.f, {0, 0}, {0.5f, 0}, false, {0.f, 0.f, 0.5f, 1.f}},
    };
    // One timer serves all rows, so each row sets every property; otherwise a reversed row would
    // leak into the next.
    for (const auto& c : cases) {
        m_timer->setType(ProgressTimerType::Bar);
        m_timer->setMidpoint(c.midpoint);
        m_timer->setBarChangeRate(c.rate);
        m_timer->setReverseDirection(c.reverse);
        m_timer->setPercentage(c.percent);
        expectRect(m_timer->visibleBarRect(), c.expected, c.what);
    }
}

TEST_F(ProgressTimerTest, RadialSweepsClockwiseFromTwelveOClock) {
    // The polygon starts at the midpoint, goes to the top edge straight above it, then through
    // each corner passed to the point where the sweep ends. At 12.5 percent the sweep is 45
    // degrees and ends on the corner (1, 1), which is listed once. At 0 percent there are no
    // vertices at all.
    const struct {
        const char* what;
        float percent;
        Vec2 midpoint;
        bool reverse;
        std::vector<Vec2> expected;
    } cases[] = {
        {"quarter", 25.f, {0.5f, 0.5f}, false, {{0.5f, 0.5f}, {0.5f, 1.f}, {1.f, 1.f}, {1.f, 0.5f}}},
        {"eighth", 12.5f, {0.5f, 0.5f}, false, {{0.5f, 0.5f}, {0.5f, 1.f}, {1.f, 1.f}}},
        {"half", 50.f, {0.5f, 0.5f}, false, {{0.5f, 0.5f}, {0.5f, 1.f}, {1.f, 1.f}, {1.f, 0.f}, {0.5f, 0.f}}},
        {"reversed quarter", 25.f, {0.5f, 0.5f}, true, {{0.5f, 0.5f}, {0.5f, 1.f}, {0.f, 1.f}, {0.f, 0.5f}}},
        {"corner midpoint", 25.f, {0.f, 0.f}, false, {{0.f, 0.f}, {0.f, 1.f}, {1.f, 1.f}, {1.f, 0.f}}},
        {"nothing", 0.f, {0.5f, 0.5f}, false, {}},
    };
    for (const auto& c : cases) {
        m_timer->setType(ProgressTimerType::Radial);
        m_timer->setMidpoint(c.midpoint);
        m_timer->setReverseDirection(c.reverse);
        m_timer->setPercentage(c.percent);
        const std::vector<Vec2> poly = m_timer->visibleRadialPolygon();
        // Fatal, because the loop below indexes both lists by the same counter.
        ASSERT_EQ(poly.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < poly.size(); ++i) {
            EXPECT_NEAR(poly[i].x, c.expected[i].x, 1e-5f) << c.what << " vertex " << i;
            EXPECT_NEAR(poly[i].y, c.expected[i].y, 1e-5f) << c.what << " vertex " << i;
        }
    }
}

// Pixel tests: away from the cut lines every pixel is either fully drawn or
// untouched, so a wrong half or quadrant shows as whole regions.
TEST_F(ProgressTimerTest, BarAtHalfDrawsTheLeftHalfOnly) {
    m_timer->setType(ProgressTimerType::Bar);
    m_timer->setMidpoint({0.f, 0.f});
    m_timer->setBarChangeRate({1.f, 0.f});
    m_timer->setPercentage(50.f);
    const std::vector<bool> covered = coverage();
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            // Skips columns 31 to 33 around the cut at 32.
            if (std::abs(x - kSide / 2) <= 1) continue;  // the cut itself may be blended
            EXPECT_EQ(covered[y * kSide + x], x < kSide / 2) << x << "," << y;
        }
    }
}

// Midpoint and direction are left unset, so this also pins the defaults: a forward sweep around
// the centre.
TEST_F(ProgressTimerTest, RadialAtQuarterCoversTheTopRightQuadrant) {
    m_timer->setType(ProgressTimerType::Radial);
    m_timer->setPercentage(25.f);
    const std::vector<bool> covered = coverage();
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            if (std::abs(x - kSide / 2) <= 1 || std::abs(y - kSide / 2) <= 1) continue;
            const bool topRight = x > kSide / 2 && y < kSide / 2;  // frame rows go down
            EXPECT_EQ(covered[y * kSide + x], topRight) << x << "," << y;
        }
    }
}

TEST_F(ProgressTimerTest, NothingIsDrawnAtZeroOrWithoutASprite) {
    m_timer->setType(ProgressTimerType::Bar);
    m_timer->setPercentage(0.f);
    // Fatal on the first covered pixel, so a failure doesn't print thousands of lines.
    for (bool c : coverage()) ASSERT_FALSE(c);
    m_timer->setPercentage(100.f);
    m_timer->setSprite(nullptr);
    EXPECT_EQ(m_timer->getContentSize(), engine::Size());
    for (bool c : coverage()) ASSERT_FALSE(c);
}

TEST_F(ProgressTimerTest, OpacityAndColourReachTheSprite) {
    m_timer->setOpacity(90);
    m_timer->setColor({10, 20, 30});
    // Read through the fixture's own pointer, which shows that the timer forwards to the sprite it
    // was given.
    EXPECT_EQ(m_sprite->getOpacity(), 90);
    EXPECT_EQ(m_sprite->getColor(), (engine::Color3B{10, 20, 30}));
    EXPECT_EQ(m_timer->getContentSize(), engine::Size(kSide, kSide));
}

// ProgressTo takes its start value when it is started: from 20 to 80 over two seconds, one second
// gives 50. The first step already counts its time.
TEST_F(ProgressTimerTest, ProgressActionsMoveThePercentageOverTheirDuration) {
    m_timer->setPercentage(20.f);
    RefPtr<engine::ProgressTo> to = engine::ProgressTo::create(2.f, 80.f);
    to->startWithTarget(m_timer.get());
    to->step(1.f);
    EXPECT_NEAR(m_timer->getPercentage(), 50.f, 1e-4f) << "halfway from where it started";
    to->step(1.f);
    EXPECT_FLOAT_EQ(m_timer->getPercentage(), 80.f);
    EXPECT_TRUE(to->isDone());

    RefPtr<engine::ProgressFromTo> fromTo = engine::ProgressFromTo::create(1.f, 100.f, 0.f);
    RefPtr<engine::ProgressFromTo> back = fromTo->reverse();
    // Starts from its own 0, not from the 80 the timer holds, so a quarter of the second gives 25.
    back->startWithTarget(m_timer.get());
    back->step(0.25f);
    EXPECT_NEAR(m_timer->getPercentage(), 25.f, 1e-4f) << "the reverse runs 0 -> 100";

    // Cloned from a finished action, yet it runs afresh, from 25 up to 80.
    RefPtr<engine::ProgressTo> copy = to->clone();
    copy->startWithTarget(m_timer.get());
    copy->step(2.f);
    EXPECT_FLOAT_EQ(m_timer->getPercentage(), 80.f);
}

TEST(ProgressTimerActions, OnANodeThatIsNotATimerDoNothing) {
    std::vector<std::string> lines;
    engine::LogSink previous = engine::setLogSink([&](const std::string& l) { lines.push_back(l); });
    // Clears the record of once-only messages, so one already logged by an earlier test is heard
    // here too.
    engine::resetLogOnce();
    {
        RefPtr<engine::Node> node = engine::Node::create();
        RefPtr<engine::ProgressTo> to = engine::ProgressTo::create(1.f, 50.f);
        to->startWithTarget(node.get());
        to->step(1.f);
        EXPECT_TRUE(to->isDone());
    }
    // The sink writes to a local vector, so it must be replaced before this test returns.
    engine::setLogSink(previous);
    engine::AutoreleasePool::drain();
    // Starting and stepping on the wrong kind of node give one line between them, and the action
    // still runs out its time.
    EXPECT_EQ(lines.size(), 1u);
}

}  // namespace
