#include "engine/SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "PixelTestSupport.h"
#include "engine/Director.h"
#include "engine/Node.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/View.h"

namespace engine {
namespace {

using testing::colorNear;
using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::LogCapture;

constexpr int kSide = 64;  // frame and design size of these tests

/// A quad of the texture's `source` (texture pixels) at its own size, placed
/// by `toTarget` (node space, y up, to target pixels).
QuadCommand quadOf(Texture2D* t, Rect source, AffineTransform toTarget) {
    QuadCommand q;
    q.texture = t;
    q.source = source;
    q.size = source.size;
    q.toTarget = toTarget;
    return q;
}

/// A side x side texture drawn over the whole of a side x side target.
QuadCommand backdropQuad(Texture2D* t, int side) {
    return quadOf(t, Rect(0, 0, float(side), float(side)), {1, 0, 0, -1, 0, float(side)});
}

/// A 64 x 64 frame with a 64 x 64 design area: one point is one pixel, y up
/// in the tree and y down in the frame.
class SoftwareRendererTest : public ::testing::Test {
protected:
    // Equal frame and design sizes make the scale exactly 1, which the pixel ranges in these tests
    // rely on.
    void SetUp() override {
        m_view.setFrameSize(kSide, kSide);
        m_view.setDesignResolution(kSide, kSide, ResolutionPolicy::ExactFit);
    }
    // Sprites and nodes made by a test belong to the autorelease pool. Draining it here frees
    // those that nothing else holds, while the renderer and the view still exist.
    void TearDown() override { AutoreleasePool::drain(); }

    // A null root gives a frame with nothing drawn in it. The root is not retained, so it must
    // stay alive through the pool or a RefPtr.
    void render(Node* root) {
        r.beginFrame(kSide, kSide);
        if (root) root->visit(r, m_view.designToFrameTransform());
        r.endFrame();
    }
    /// Frame pixel at (x, y), y counted from the top.
    [[nodiscard]] std::uint32_t px(int x, int y) const { return r.frame().at(x, y); }
    // Compares whole packed pixels, so a black pixel that is not fully opaque fails as well.
    [[nodiscard]] bool frameIsBlack() const {
        const FramePixels f = r.frame();
        for (int i = 0; i < f.width * f.height; ++i)
            if (f.pixels[i] != 0xff000000u) return false;
        return true;
    }
    // The default anchor is the bottom-left corner, so (x, y) is where the picture starts: 8 px at
    // x 10 cover columns 10 to 17.
    static Sprite* spriteAt(Texture2D* t, float x, float y, Vec2 anchor = {0, 0}) {
        Sprite* s = Sprite::createWithTexture(t);
        s->setAnchorPoint(anchor);
        s->setPosition(x, y);
        return s;
    }

    SoftwareRenderer r;
    View m_view;
};

TEST_F(SoftwareRendererTest, FrameStartsOpaqueBlackEachTime) {
    RefPtr<Texture2D> white(testing::solidTexture(8, 8, kWhite));
    render(spriteAt(white.get(), 0, 0));
    EXPECT_FALSE(frameIsBlack());
    // Nothing is drawn this time, so any white left would come from the frame before.
    render(nullptr);
    EXPECT_EQ(r.frame().width, kSide);
    EXPECT_EQ(r.frame().height, kSide);
    EXPECT_TRUE(frameIsBlack());
}

TEST_F(SoftwareRendererTest, SpriteLandsOnItsPixelsAndNoOthers) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    render(spriteAt(red.get(), 10, 20));
    // Design (10..18, 20..28) is frame x 10..17, rows 36..43.
    for (int y = 34; y <= 45; ++y)
        for (int x = 8; x <= 19; ++x) {
            // Rows come from 64 - 28 = 36 and 64 - 20 - 1 = 43. The loops reach two pixels past
            // each side, so a shift or growth by one pixel is caught.
            const bool inside = x >= 10 && x <= 17 && y >= 36 && y <= 43;
            ASSERT_TRUE(colorNear(px(x, y), inside ? kRed : kBlack, 0)) << x << "," << y;
        }
    EXPECT_EQ(r.drawCount(), 1u);
}

TEST_F(SoftwareRendererTest, FlipsMirrorThePictureInPlace) {
    // The colours are given as top left, top right, bottom left, bottom right, the same order as
    // in the table below.
    RefPtr<Texture2D> t(testing::quadrantTexture(8, 8, kRed, kGreen, kBlue, kWhite));
    const struct {
        bool flipX, flipY;
        Color4B topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {false, false, kRed, kGreen, kBlue, kWhite},
        {true, false, kGreen, kRed, kWhite, kBlue},
        {false, true, kBlue, kWhite, kRed, kGreen},
        {true, true, kWhite, kBlue, kGreen, kRed},
    };
    for (const auto& c : cases) {
        // A new sprite for each case, so no flip carries over from the one before.
        Sprite* s = spriteAt(t.get(), 10, 20);
        s->setFlipX(c.flipX);
        s->setFlipY(c.flipY);
        render(s);
        SCOPED_TRACE(::testing::Message() << "flipX " << c.flipX << " flipY " << c.flipY);
        // Quadrants of frame x 10..17, rows 36..43.
        EXPECT_TRUE(colorNear(px(11, 37), c.topLeft, 0));
        EXPECT_TRUE(colorNear(px(16, 37), c.topRight, 0));
        EXPECT_TRUE(colorNear(px(11, 42), c.bottomLeft, 0));
        EXPECT_TRUE(colorNear(px(16, 42), c.bottomRight, 0));
        // The flip must not move the sprite: mirrored about its anchor at x 10 instead of its own
        // middle, it would cover columns 2 to 9 and light this pixel.
        EXPECT_TRUE(colorNear(px(9, 37), kBlack, 0));
    }
}

TEST_F(SoftwareRendererTest, RotationTurnsClockwiseAboutTheAnchor) {
    RefPtr<Texture2D> t(testing::quadrantTexture(16, 16, kRed, kGreen, kBlue, kWhite));
    const struct {
        float degrees;
        Color4B topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {0, kRed, kGreen, kBlue, kWhite},   {90, kBlue, kRed, kWhite, kGreen},  {180, kWhite, kBlue, kGreen, kRed},
        {270, kGreen, kWhite, kRed, kBlue}, {-90, kGreen, kWhite, kRed, kBlue},
    };
    for (const auto& c : cases) {
        Sprite* s = spriteAt(t.get(), 32, 32, {0.5f, 0.5f});
        s->setRotation(c.degrees);
        render(s);
        SCOPED_TRACE(::testing::Message() << c.degrees << " degrees");
        EXPECT_TRUE(colorNear(px(28, 28), c.topLeft, 3));
        EXPECT_TRUE(colorNear(px(35, 28), c.topRight, 3));
        EXPECT_TRUE(colorNear(px(28, 35), c.bottomLeft, 3));
        EXPECT_TRUE(colorNear(px(35, 35), c.bottomRight, 3));
        EXPECT_TRUE(colorNear(px(32, 20), kBlack, 0)) << "nothing outside the turned square";
    }
}

TEST_F(SoftwareRendererTest, FortyFiveDegreesMakesADiamond) {
    RefPtr<Texture2D> t(testing::solidTexture(20, 20, kWhite));
    Sprite* s = spriteAt(t.get(), 32, 32, {0.5f, 0.5f});
    s->setRotation(45);
    render(s);
    // About 14.14, which int() cuts to 14. The first sample is then at row 20, which the unturned
    // square, starting at row 22, would not reach.
    const float reach = 10.f * std::sqrt(2.f);  // half diagonal
    EXPECT_TRUE(colorNear(px(32, 32 - int(reach) + 2), kWhite, 3)) << "near the top corner, inside";
    EXPECT_TRUE(colorNear(px(32 + int(reach) - 2, 32), kWhite, 3)) << "near the right corner, inside";
    // Pixel (41, 23) lies inside the unturned square. From the centre it is about 9.5 across and
    // 8.5 up, a sum of 18, while the diamond ends where that sum is 14.14.
    EXPECT_TRUE(colorNear(px(32 + 9, 32 - 9), kBlack, 0)) << "the unturned square's corner is empty now";
}

TEST_F(SoftwareRendererTest, ParentScaleStretchesTheChild) {
    RefPtr<Texture2D> t(testing::solidTexture(4, 4, kGreen));
    Node* parent = Node::create();
    parent->setScaleX(2);
    parent->setScaleY(3);
    parent->addChild(spriteAt(t.get(), 5, 5));
    render(parent);
    // Design x 10..18, y 15..27: frame x 10..17, rows 37..48.
    for (const auto& [x, y, in] :
         {std::tuple{10, 37, true}, {17, 48, true}, {9, 40, false}, {18, 40, false}, {12, 36, false}, {12, 49, false}})
        EXPECT_TRUE(colorNear(px(x, y), in ? kGreen : kBlack, 0)) << x << "," << y;
}

TEST_F(SoftwareRendererTest, UpscaledEdgesStayFullAndInteriorIsInterpolated) {
    // 2 x 1 black | white stretched to 32 x 16: edges clamp like a GPU, the
    // middle is a smooth ramp (bilinear, not blocky nearest-neighbour).
    RefPtr<Texture2D> t(Texture2D::createWithPixels(std::vector<std::uint32_t>{0xff000000u, 0xffffffffu}, 2, 1));
    Sprite* s = spriteAt(t.get(), 16, 16);
    s->setScaleX(16);
    s->setScaleY(16);
    r.beginFrame(kSide, kSide);
    // A gap or a partly transparent edge would let the red through, which black behind the sprite
    // could not show at its dark end.
    r.fillRect(Size(kSide, kSide), m_view.designToFrameTransform(), {255, 0, 0, 255});  // red shows any gap
    s->visit(r, m_view.designToFrameTransform());
    r.endFrame();
    // The sprite covers frame columns 16 to 47 and rows 32 to 47, so this is row 40, halfway down.
    const int row = 64 - 16 - 8;
    EXPECT_TRUE(colorNear(px(16, row), kBlack, 0)) << "left edge clamps to the first texel";
    EXPECT_TRUE(colorNear(px(47, row), kWhite, 0)) << "right edge clamps to the last texel";
    EXPECT_TRUE(colorNear(px(16, 64 - 32), kBlack, 0)) << "top row is not faded";
    // Starting below 0 lets the first pixel pass the order check and count as a step.
    int previous = -1;
    int distinct = 0;
    for (int x = 16; x < 48; ++x) {
        const int v = unpackPremultiplied(px(x, row)).r;
        ASSERT_GE(v, previous) << "ramp must not go down at x " << x;
        distinct += v != previous;
        previous = v;
    }
    // Texel centres lie 16 px apart after scaling, so the ramp has room for about that many
    // values. Nearest-neighbour sampling would give just two.
    EXPECT_GT(distinct, 8) << "a bilinear ramp has many steps";
}

TEST_F(SoftwareRendererTest, TintMultipliesTheColourOnBothTintPaths) {
    // 8 x 8 is tinted on the fly; 80 x 80 goes through the texture's cached copy.
    for (int side : {8, 80}) {
        RefPtr<Texture2D> white(testing::solidTexture(side, side, kWhite));
        RefPtr<Texture2D> halfWhite(testing::solidTexture(side, side, {255, 255, 255, 128}));
        Sprite* a = spriteAt(white.get(), 0, 0);
        a->setColor({255, 128, 0});
        Sprite* b = spriteAt(halfWhite.get(), 0, 0);
        b->setColor({0, 255, 0});
        // At y 20 the small translucent sprite covers rows 36 to 43, clear of the first one, so it
        // blends with black alone.
        b->setPositionY(side == 8 ? 20.f : 0.f);
        b->setPositionX(side == 8 ? 0.f : 100.f);  // the big one is checked on its own below
        Node* root = Node::create();
        root->addChild(a);
        if (side == 8) root->addChild(b);
        render(root);
        SCOPED_TRACE(::testing::Message() << side << " px texture");
        EXPECT_TRUE(colorNear(px(2, 62), {255, 128, 0, 255}, 1));
        if (side == 8) {
            // White at alpha 128 tinted green gives 255 * 128 / 255 = 128 over black. A tint that
            // dropped the alpha would give 255.
            EXPECT_TRUE(colorNear(px(2, 40), {0, 128, 0, 255}, 1)) << "tint keeps the alpha";
        }
        // Sprites can share a texture, so a tint written into its pixels would show up in the
        // others.
        EXPECT_EQ(white->pixel(0, 0), packPremultiplied(kWhite)) << "the texture itself is untouched";
    }
}

TEST_F(SoftwareRendererTest, OpacityBlendsOverWhatIsBelow) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    RefPtr<Texture2D> white(testing::solidTexture(8, 8, kWhite));
    Node* root = Node::create();
    root->addChild(spriteAt(white.get(), 0, 0));
    Sprite* top = spriteAt(red.get(), 0, 0);
    top->setOpacity(128);
    root->addChild(top);
    render(root);
    // Red stays at 255 from both layers. Green and blue keep the white's share, 255 * (1 - 128 /
    // 255) = 127.
    EXPECT_TRUE(colorNear(px(3, 60), {255, 127, 127, 255}, 2));
    // The same tree is drawn again, so the new opacity must take effect without rebuilding the
    // nodes.
    top->setOpacity(0);
    render(root);
    EXPECT_TRUE(colorNear(px(3, 60), kWhite, 0));
}

TEST_F(SoftwareRendererTest, BlendFunctions) {
    const struct {
        const char* name;
        BlendFunc blend;
        Color4B below;
        std::uint8_t opacity;
        Color4B expected;
    } cases[] = {
        {"normal", BlendFunc::normal(), {100, 0, 0, 255}, 255, {100, 50, 0, 255}},
        {"straight-alpha normal",
         {BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha},
         {100, 0, 0, 255},
         255,
         {100, 50, 0, 255}},
        {"additive", BlendFunc::additive(), {100, 0, 0, 255}, 255, {200, 50, 0, 255}},
        {"one-one", {BlendFactor::One, BlendFactor::One}, {100, 0, 0, 255}, 255, {200, 50, 0, 255}},
        {"additive saturates", BlendFunc::additive(), {200, 0, 0, 255}, 255, {255, 50, 0, 255}},
        {"additive at half opacity", BlendFunc::additive(), {100, 0, 0, 255}, 128, {150, 25, 0, 255}},
        {"keep target", {BlendFactor::Zero, BlendFactor::One}, {100, 0, 0, 255}, 255, {100, 0, 0, 255}},
        {"multiply", {BlendFactor::DstColor, BlendFactor::OneMinusSrcAlpha}, {200, 100, 0, 255}, 255, {78, 20, 0, 255}},
    };
    RefPtr<Texture2D> t(testing::solidTexture(8, 8, {100, 50, 0, 255}));
    for (const auto& c : cases) {
        r.beginFrame(kSide, kSide);
        r.fillRect(Size(kSide, kSide), m_view.designToFrameTransform(), c.below);
        Sprite* s = spriteAt(t.get(), 0, 0);
        s->setBlendFunc(c.blend);
        s->setOpacity(c.opacity);
        s->visit(r, m_view.designToFrameTransform());
        r.endFrame();
        EXPECT_TRUE(colorNear(px(2, 62), c.expected, 2)) << c.name;
        EXPECT_TRUE(colorNear(px(20, 20), c.below, 0)) << c.name << ": outside the sprite";
    }
}

TEST_F(SoftwareRendererTest, InvisibleSubtreeIsSkipped) {
    RefPtr<Texture2D> t(testing::solidTexture(8, 8, kWhite));
    Node* root = Node::create();
    Node* hidden = Node::create();
    hidden->setVisible(false);
    hidden->addChild(spriteAt(t.get(), 0, 0));
    Sprite* hiddenSprite = spriteAt(t.get(), 20, 0);
    hiddenSprite->setVisible(false);
    hiddenSprite->addChild(spriteAt(t.get(), 0, 0));  // would land at 20..28
    root->addChild(hidden);
    root->addChild(hiddenSprite);
    root->addChild(spriteAt(t.get(), 40, 0));
    render(root);
    EXPECT_TRUE(colorNear(px(2, 62), kBlack, 0));
    EXPECT_TRUE(colorNear(px(22, 62), kBlack, 0));
    EXPECT_TRUE(colorNear(px(42, 62), kWhite, 0));
    // Of the four sprites just the last may reach the renderer. The count also catches a hidden
    // one that was submitted but left no visible mark.
    EXPECT_EQ(r.drawCount(), 1u);
}

TEST_F(SoftwareRendererTest, NegativeZChildrenDrawBelowTheirParent) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    RefPtr<Texture2D> green(testing::solidTexture(8, 8, kGreen));
    for (const auto& [z, expected] : {std::pair{-1, kRed}, {1, kGreen}, {0, kGreen}}) {
        Sprite* parent = spriteAt(red.get(), 10, 10);
        // The child covers its parent exactly, so the pixel shows whichever was drawn last. With z
        // 0 that is still the child.
        parent->addChild(spriteAt(green.get(), 0, 0), z);
        render(parent);
        EXPECT_TRUE(colorNear(px(12, 50), expected, 0)) << "z " << z;
    }
}

TEST_F(SoftwareRendererTest, SolidRectsAndOutlines) {
    // after() applies its argument first: a point is moved by (5, 5) in design space and then
    // mapped to the frame. The reverse order would shift it down the frame instead of up.
    const AffineTransform at = m_view.designToFrameTransform().after(AffineTransform::translation(5, 5));
    r.beginFrame(kSide, kSide);
    r.fillRect(Size(10, 10), at, {0, 0, 255, 255});
    r.fillRect(Size(10, 10), m_view.designToFrameTransform().after(AffineTransform::translation(30, 5)),
               {255, 255, 255, 128});
    r.strokeRect(Rect(0, 0, 20, 10), m_view.designToFrameTransform().after(AffineTransform::translation(5, 30)),
                 {0, 255, 0, 255});
    r.endFrame();
    // Blue square: frame x 5..14, rows 49..58.
    EXPECT_TRUE(colorNear(px(5, 49), kBlue, 0));
    EXPECT_TRUE(colorNear(px(14, 58), kBlue, 0));
    EXPECT_TRUE(colorNear(px(15, 58), kBlack, 0));
    // White at alpha 128 over black gives 128 in each colour channel.
    EXPECT_TRUE(colorNear(px(35, 55), {128, 128, 128, 255}, 1)) << "translucent fill blends";
    // Outline of design (5..25, 30..40): frame x 5..24, rows 24..33.
    for (const auto& [x, y] : {std::pair{5, 24}, {24, 24}, {5, 33}, {24, 33}, {14, 24}, {5, 28}, {24, 28}, {14, 33}})
        EXPECT_TRUE(colorNear(px(x, y), kGreen, 0)) << x << "," << y;
    EXPECT_TRUE(colorNear(px(14, 28), kBlack, 0)) << "an outline leaves the inside alone";
    EXPECT_TRUE(colorNear(px(25, 28), kBlack, 0));
}

// A rectangle of one colour drawn OVER, on whole pixels, gives pixman's
// pixels for a solid source over whatever the target holds (the browser's
// SIMD build fills with a loop of its own), rows of an odd width included.
TEST_F(SoftwareRendererTest, TranslucentRectsGivePixmansPixels) {
    constexpr int kW = 23, kH = 5;
    std::vector<std::uint32_t> under(kW * kH);
    for (int i = 0; i < kW * kH; ++i) {
        const std::uint32_t a = std::uint32_t(i * 37) & 0xffu;
        const auto channel = [&](int k) { return std::uint32_t(i * (53 + k * 28)) % (a + 1); };
        under[i] = (a << 24) | (channel(0) << 16) | (channel(1) << 8) | channel(2);
    }
    under[0] = 0xffffffffu;
    under[1] = 0u;
    const Color4B colours[] = {
        {0, 0, 0, 30}, {245, 242, 235, 170}, {255, 255, 255, 1}, {10, 200, 30, 254}, {90, 30, 160, 255}};
    for (const Color4B& c : colours) {
        RefPtr<Texture2D> target(Texture2D::createWithPixels(under, kW, kH));
        r.pushTarget(*target);
        r.fillRect(Size(kW, kH), {1, 0, 0, -1, 0, float(kH)}, c);
        r.popTarget();

        std::vector<std::uint32_t> want = under;
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, want.data(), kW * 4);
        const std::uint32_t p = packPremultiplied(c);
        const auto wide = [](std::uint32_t v) { return static_cast<std::uint16_t>((v & 0xffu) * 257u); };
        const pixman_color_t solidColour{wide(p >> 16), wide(p >> 8), wide(p), wide(p >> 24)};
        pixman_image_t* src = pixman_image_create_solid_fill(&solidColour);
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) differing += target->pixel(x, y) != want[y * kW + x];
        EXPECT_EQ(differing, 0) << "alpha " << int(c.a);
    }
}

TEST_F(SoftwareRendererTest, TurnedShapesAreDrawnToo) {
    // The innermost transform turns about the origin in y-up space: (1, 0) goes to (0.71, -0.71),
    // which is clockwise. The square's centre (5, 5) goes to (7.07, 0), and the translation then
    // puts the origin mid-frame.
    const AffineTransform turned = m_view.designToFrameTransform()
                                       .after(AffineTransform::translation(32, 32))
                                       .after(AffineTransform{0.7071f, -0.7071f, 0.7071f, 0.7071f, 0, 0});
    r.beginFrame(kSide, kSide);
    r.fillRect(Size(10, 10), turned, {255, 0, 0, 255});
    r.strokeRect(Rect(-20, -20, 40, 40), turned, {0, 255, 0, 255});
    r.endFrame();
    // Turned 45 degrees clockwise the square stands on its corner at the
    // origin and points right: its centre is 7 px to the right of it.
    EXPECT_TRUE(colorNear(px(32 + 7, 32), kRed, 3));
    // The upper corner ends 7.07 above the middle row, and this pixel is about 8.5 above it.
    EXPECT_TRUE(colorNear(px(32 + 7, 32 - 9), kBlack, 0)) << "beyond the upper corner";
    // At 3.5 px from the left corner the square reaches 3.5 px up and down, so a pixel 0.5 above
    // the middle is inside and the next sample, 4.5 above it, is outside.
    EXPECT_TRUE(colorNear(px(32 + 3, 32 - 1), kRed, 3));
    EXPECT_TRUE(colorNear(px(32 + 3, 32 - 5), kBlack, 0)) << "an unturned square would cover this";
    int green = 0;
    // The outline's corners lie 20 * 1.414 = 28.3 px left and right of the middle, still inside
    // the frame. The red fill has no green, and the threshold of 100 allows for softened lines.
    for (int x = 0; x < kSide; ++x) green += unpackPremultiplied(px(x, 32)).g > 100;
    EXPECT_GE(green, 2) << "a turned outline crosses the middle row twice";
}

TEST_F(SoftwareRendererTest, TexturedTriangleIsMaskedToItsShape) {
    RefPtr<Texture2D> t(testing::quadrantTexture(16, 16, kRed, kGreen, kBlue, kWhite));
    // Each vertex pairs a position in frame pixels, y down, with a position in texels. Here 32 px
    // span 16 texels, so pixel (32, 14) samples near texel (11, 2), in the green quadrant.
    const TexturedVertex tri[3] = {{{10, 10}, {0, 0}}, {{42, 10}, {16, 0}}, {{10, 42}, {0, 16}}};
    r.beginFrame(kSide, kSide);
    r.drawTriangles(*t, tri, Color3B::white(), 255, BlendFunc::normal());
    r.endFrame();
    EXPECT_TRUE(colorNear(px(14, 14), kRed, 2)) << "texture's top-left";
    EXPECT_TRUE(colorNear(px(32, 14), kGreen, 2)) << "texture's top-right";
    EXPECT_TRUE(colorNear(px(14, 32), kBlue, 2)) << "texture's bottom-left";
    // The slanted side runs along x + y = 52, and 38 + 38 is well beyond it.
    EXPECT_TRUE(colorNear(px(38, 38), kBlack, 0)) << "the far half of the square is not drawn";
    EXPECT_TRUE(colorNear(px(20, 8), kBlack, 0));
}

TEST_F(SoftwareRendererTest, TriangleFanHasNoSeamsAndHonoursTintAndOpacity) {
    RefPtr<Texture2D> t(testing::solidTexture(16, 16, kWhite));
    // Four triangles around the centre of a 20 x 20 square, one mapping.
    const auto v = [](float x, float y) { return TexturedVertex{{x, y}, {(x - 10) * 0.8f, (y - 10) * 0.8f}}; };
    const TexturedVertex c = v(20, 20);
    const TexturedVertex fan[12] = {c, v(10, 10), v(30, 10), c, v(30, 10), v(30, 30),
                                    c, v(30, 30), v(10, 30), c, v(10, 30), v(10, 10)};
    r.beginFrame(kSide, kSide);
    r.drawTriangles(*t, fan, {255, 0, 255}, 255, BlendFunc::normal());
    r.endFrame();
    // Checks the inner edges too, where triangles softened one by one would let the black
    // background show through.
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x) ASSERT_TRUE(colorNear(px(x, y), {255, 0, 255, 255}, 1)) << x << "," << y;
    EXPECT_EQ(r.drawCount(), 1u) << "one mapping, one composite";

    r.beginFrame(kSide, kSide);
    r.drawTriangles(*t, fan, Color3B::white(), 64, BlendFunc::normal());
    r.endFrame();
    // White at opacity 64 over black gives 64; a pixel covered twice would come out brighter.
    EXPECT_TRUE(colorNear(px(15, 20), {64, 64, 64, 255}, 2));
}

TEST_F(SoftwareRendererTest, BadGeometryDrawsNothingAndNeverCrashes) {
    RefPtr<Texture2D> t(testing::solidTexture(8, 8, kWhite));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const AffineTransform root = m_view.designToFrameTransform();
    QuadCommand good;
    good.texture = t.get();
    good.source = Rect(0, 0, 8, 8);
    good.size = Size(8, 8);
    good.toTarget = root;
    std::vector<std::pair<const char*, QuadCommand>> cases;
    // Copies the valid command and changes it, so each case differs from a drawable quad in one
    // field.
    const auto add = [&](const char* name, auto change) {
        QuadCommand q = good;
        change(q);
        cases.emplace_back(name, q);
    };
    add("no texture", [](QuadCommand& q) { q.texture = nullptr; });
    add("zero size", [](QuadCommand& q) { q.size = Size(0, 8); });
    add("negative size", [](QuadCommand& q) { q.size = Size(-8, 8); });
    add("collapsed transform", [](QuadCommand& q) { q.toTarget = AffineTransform::scaling(0, 1); });
    add("nan transform", [nan](QuadCommand& q) { q.toTarget.a = nan; });
    add("infinite transform", [inf](QuadCommand& q) { q.toTarget.tx = inf; });
    add("source outside the texture", [](QuadCommand& q) { q.source = Rect(100, 100, 8, 8); });
    add("empty source", [](QuadCommand& q) { q.source = Rect(0, 0, 0, 8); });
    add("nan source", [nan](QuadCommand& q) { q.source = Rect(nan, 0, 8, 8); });
    add("far off screen", [](QuadCommand& q) { q.toTarget = AffineTransform::translation(1e9f, -1e9f); });
    for (const auto& [name, q] : cases) {
        r.beginFrame(kSide, kSide);
        r.drawQuad(q);
        // Three points on one line enclose no area. The next call passes two vertices, fewer than
        // a triangle needs.
        const TexturedVertex line[3] = {{{0, 0}, {0, 0}}, {{10, 10}, {1, 1}}, {{20, 20}, {2, 2}}};
        r.drawTriangles(*t, line, Color3B::white(), 255, BlendFunc::normal());
        r.drawTriangles(*t, std::span(line, 2), Color3B::white(), 255, BlendFunc::normal());
        r.fillRect(Size(nan, 4), root, {255, 255, 255, 255});
        r.endFrame();
        EXPECT_TRUE(frameIsBlack()) << name;
    }
    // A source region hanging off the texture draws only the part that exists.
    QuadCommand half = good;
    // The region spans texels 4 to 12 of an 8-texel texture, so half of it exists. The quad's
    // columns 0 to 3 are drawn and 4 to 7 stay black, not filled by stretching or clamping.
    half.source = Rect(4, 0, 8, 8);
    r.beginFrame(kSide, kSide);
    r.drawQuad(half);
    r.endFrame();
    EXPECT_TRUE(colorNear(px(1, 60), kWhite, 0));
    EXPECT_TRUE(colorNear(px(6, 60), kBlack, 0));
}

// A node squeezed almost to nothing still has an invertible transform, but
// its inverse (target to texture) runs into the millions, and shapes far off
// screen have corners beyond what the compositor's 16.16 fixed point holds.
// Each draws nothing rather than converting such a value (undefined; the
// sanitizer build stops on it).
TEST_F(SoftwareRendererTest, ShapesBeyondFixedPointDrawNothing) {
    RefPtr<Texture2D> t(testing::solidTexture(8, 8, kWhite));
    QuadCommand quad;
    quad.texture = t.get();
    quad.source = Rect(0, 0, 8, 8);
    quad.size = Size(8, 8);
    const Color4B white{255, 255, 255, 255};
    struct Case {
        const char* name;
        std::function<void()> draw;
    };
    const std::vector<Case> cases = {
        // 8 points squeezed to 8e-6 px across a pixel centre: one column to fill,
        // a texture step of a million texels per pixel.
        {"quad squeezed sideways",
         [&] {
             QuadCommand q = quad;
             q.toTarget = AffineTransform{1e-6f, 0, 0, 1, 31.5f - 4e-6f, 10};
             r.drawQuad(q);
         }},
        {"triangle reaching far off screen",
         [&] {
             const TexturedVertex tri[3] = {{{10, 10}, {0, 0}}, {{1e6f, 10}, {8, 0}}, {{10, 1e6f}, {0, 8}}};
             r.drawTriangles(*t, tri, Color3B::white(), 255, BlendFunc::normal());
         }},
        {"turned rectangle reaching far off screen",
         [&] {
             r.fillRect(Size(1e6f, 1e6f), AffineTransform{0.7071f, -0.7071f, 0.7071f, 0.7071f, 0, 0}, white);
         }},
        {"turned outline far off screen",
         [&] {
             r.strokeRect(Rect(-1e6f, -1e6f, 2e6f, 2e6f), AffineTransform{0.7071f, -0.7071f, 0.7071f, 0.7071f, 32, 32},
                          white);
         }},
    };
    for (const Case& c : cases) {
        r.beginFrame(kSide, kSide);
        c.draw();
        r.endFrame();
        EXPECT_TRUE(frameIsBlack()) << c.name;
    }
    // Just inside the range a turned rectangle is still drawn.
    r.beginFrame(kSide, kSide);
    r.fillRect(Size(20000, 20000), AffineTransform{0.7071f, -0.7071f, 0.7071f, 0.7071f, 0, 0}, white);
    r.endFrame();
    EXPECT_TRUE(colorNear(px(30, 2), kWhite, 0));
}

// Turned quads go through the compositor's own span loop (four pixels a step
// where the source is all inside, pixel by pixel at the rim). Each case is
// checked against a model in doubles: exact bilinear filtering with
// transparent texels outside the source, then tint, opacity and the blend.
// Tolerance 3 levels: the loop uses 8-bit filter weights, truncates after
// each of its two filter passes, and tints the filtered sample rather than
// each texel (a tinted copy per draw is what it saves).
TEST(SoftwareRendererSpans, TurnedQuadsMatchAnExactModel) {
    constexpr int kTex = 24, kFrame = 64;
    std::vector<std::uint32_t> texels(kTex * kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x) {
            // Every channel differs, and alpha varies, so a swapped lane shows.
            const auto a = static_cast<std::uint8_t>(120 + (x * 5 + y * 3) % 136);
            texels[y * kTex + x] =
                packPremultiplied({static_cast<std::uint8_t>(x * 10), static_cast<std::uint8_t>(y * 10),
                                   static_cast<std::uint8_t>((x * y) % 256), a});
        }
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(texels, kTex, kTex));
    const std::uint32_t background = packPremultiplied({40, 90, 160, 255});
    struct Case {
        const char* name;
        double degrees, scale;
        Color3B tint;
        std::uint8_t opacity;
        bool additive;
    };
    const Case cases[] = {
        {"turned", 30, 1.0, Color3B::white(), 255, false},
        {"turned and grown", -65, 1.7, Color3B::white(), 255, false},
        {"turned and shrunk, faded", 12, 0.6, Color3B::white(), 140, false},
        {"tinted", 200, 1.2, {255, 120, 30}, 255, false},
        {"tinted, faded, added", 75, 1.1, {90, 200, 255}, 180, true},
    };
    for (const Case& c : cases) {
        const double rad = c.degrees * 3.14159265358979 / 180.0;
        const double cs = std::cos(rad) * c.scale, sn = std::sin(rad) * c.scale;
        // Node space (y up, 0..kTex) onto the frame around its centre, y down.
        const AffineTransform toTarget{float(cs), float(-sn), float(sn), float(cs), 0, 0};
        AffineTransform placed = toTarget;
        placed.tx = float(kFrame / 2.0 - (cs * kTex / 2 + sn * kTex / 2)) + 0.3f;
        placed.ty = float(kFrame / 2.0 - (-sn * kTex / 2 + cs * kTex / 2)) + 0.2f;
        placed.b = -placed.b;  // frame rows go down
        placed.d = -placed.d;
        placed.ty = float(kFrame) - placed.ty;
        QuadCommand q;
        q.texture = tex.get();
        q.source = Rect(0, 0, kTex, kTex);
        q.size = Size(kTex, kTex);
        q.toTarget = placed;
        q.color = c.tint;
        q.opacity = c.opacity;
        q.blend = c.additive ? BlendFunc::additive() : BlendFunc::normal();

        SoftwareRenderer r;
        RefPtr<Texture2D> bg(
            Texture2D::createWithPixels(std::vector<std::uint32_t>(kFrame * kFrame, background), kFrame, kFrame));
        QuadCommand under;
        under.texture = bg.get();
        under.source = Rect(0, 0, kFrame, kFrame);
        under.size = Size(kFrame, kFrame);
        under.toTarget = {1, 0, 0, -1, 0, float(kFrame)};
        r.beginFrame(kFrame, kFrame);
        r.drawQuad(under);
        r.drawQuad(q);
        r.endFrame();

        // The model: frame pixel centre -> node space -> texel space (y down).
        const double a = placed.a, b = placed.b, cc = placed.c, d = placed.d;
        const double det = a * d - b * cc;
        const auto texel = [&](int x, int y, int ch) -> double {
            if (x < 0 || y < 0 || x >= kTex || y >= kTex) return 0.0;
            return double((texels[y * kTex + x] >> (ch * 8)) & 0xffu);
        };
        // Pixels the quad's bounding box touches: the soft rim reaches no further.
        double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
        for (const auto& [cx, cy] : {std::pair{0, 0}, {kTex, 0}, {0, kTex}, {kTex, kTex}}) {
            const double x = a * cx + cc * cy + placed.tx, y = b * cx + d * cy + placed.ty;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
        int worst = 0, checked = 0;
        for (int py = int(std::floor(minY)); py < int(std::ceil(maxY)); ++py)
            for (int px = int(std::floor(minX)); px < int(std::ceil(maxX)); ++px) {
                const double fx = px + 0.5 - placed.tx, fy = py + 0.5 - placed.ty;
                const double nx = (d * fx - cc * fy) / det, ny = (-b * fx + a * fy) / det;
                const double u = nx - 0.5, v = (kTex - ny) - 0.5;
                const int x0 = int(std::floor(u)), y0 = int(std::floor(v));
                const double wx = u - x0, wy = v - y0;
                double s[4];
                for (int ch = 0; ch < 4; ++ch)
                    s[ch] = (texel(x0, y0, ch) * (1 - wx) + texel(x0 + 1, y0, ch) * wx) * (1 - wy) +
                            (texel(x0, y0 + 1, ch) * (1 - wx) + texel(x0 + 1, y0 + 1, ch) * wx) * wy;
                const double tint[4] = {c.tint.b / 255.0, c.tint.g / 255.0, c.tint.r / 255.0, 1.0};
                const double alpha = s[3] * c.opacity / 255.0;
                const std::uint32_t got = r.frame().at(px, py);
                for (int ch = 0; ch < 4; ++ch) {
                    const double src = s[ch] * tint[ch] * c.opacity / 255.0;
                    const double dst = double((background >> (ch * 8)) & 0xffu);
                    const double want = std::min(255.0, c.additive ? src + dst : src + dst * (1 - alpha / 255.0));
                    worst = std::max(worst, int(std::abs(double((got >> (ch * 8)) & 0xffu) - want) + 0.5));
                }
                checked += s[3] > 0;
            }
        EXPECT_LE(worst, 3) << c.name;
        EXPECT_GT(checked, int(kTex * kTex * c.scale * c.scale * 0.9)) << c.name << ": the quad lands on the frame";
    }
    AutoreleasePool::drain();
}

// The eight-wide span loop (AVX2, where the processor has it; elsewhere this
// compares the four-wide loop with itself), the four-wide one and the scalar
// one (what a build without SIMD, the browser's, runs) must paint the very
// same pixels, or the same script would give other pictures there. Each case
// is drawn all three ways over a busy background and the frames compared
// byte for byte. The cases reach every branch of the wide loops: rows ending
// one to seven pixels past a group,
// samples on neighbouring texels (loaded four at once), steep walks read in
// memory order first, sources read through their transparent frame and a
// large one read directly (its rim fetched texel by texel), all-clear and
// all-opaque groups, tint, opacity, ADD, and the edge-clamped (padded) reads
// of small tinted unturned quads.
TEST(SoftwareRendererSpans, TheWideLoopsPaintWhatTheScalarOneDoes) {
    constexpr int kFrame = 96;
    const auto picture = [](int side) {
        std::vector<std::uint32_t> px(std::size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                // Opaque in the middle, a translucent ring, clear corners.
                const int ring = std::max(std::abs(2 * x - side), std::abs(2 * y - side));
                const auto a = static_cast<std::uint8_t>(ring < side / 2 ? 255 : ring < side - 4 ? 90 + x % 7 : 0);
                px[std::size_t(y) * side + x] = packPremultiplied(
                    {static_cast<std::uint8_t>(x * 37), static_cast<std::uint8_t>(y * 53), static_cast<std::uint8_t>(x * y), a});
            }
        return px;
    };
    const std::vector<std::uint32_t> small = picture(24), middle = picture(72), large = picture(300);
    RefPtr<Texture2D> smallTex(Texture2D::createWithPixels(small, 24, 24));
    RefPtr<Texture2D> middleTex(Texture2D::createWithPixels(middle, 72, 72));
    RefPtr<Texture2D> largeTex(Texture2D::createWithPixels(large, 300, 300));
    std::vector<std::uint32_t> backdrop(kFrame * kFrame);
    for (int i = 0; i < kFrame * kFrame; ++i)
        backdrop[i] = packPremultiplied({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i / 3), 200, 255});
    RefPtr<Texture2D> bg(Texture2D::createWithPixels(backdrop, kFrame, kFrame));
    struct Case {
        const char* name;
        Texture2D* texture;
        double degrees, scale;
        Color3B tint;
        std::uint8_t opacity;
        bool additive;
    };
    const Case cases[] = {
        {"turned", smallTex.get(), 33, 1.0, Color3B::white(), 255, false},
        {"turned, grown", smallTex.get(), -71, 2.3, Color3B::white(), 255, false},
        {"turned, shrunk", smallTex.get(), 140, 0.45, Color3B::white(), 255, false},
        {"turned, tinted and faded", smallTex.get(), 12, 1.3, {250, 90, 10}, 170, false},
        {"turned, added", smallTex.get(), 200, 1.6, {90, 200, 255}, 200, true},
        {"large source, turned", largeTex.get(), 21, 0.27, Color3B::white(), 255, false},
        // Steep walks through sources large enough to be read in order
        // first: framed (middle) and direct (large).
        {"framed source at a right angle", middleTex.get(), -90, 1.0, Color3B::white(), 255, false},
        {"framed source, steep and tinted", middleTex.get(), 70, 0.8, {255, 200, 120}, 240, false},
        {"large source, turned and added", largeTex.get(), -48, 0.31, {255, 140, 60}, 255, true},
        // At its own size and barely turned (a swaying picture): neighbouring
        // samples read neighbouring texels along most of each row.
        {"large source, barely turned", largeTex.get(), 0.4, 1.0, Color3B::white(), 255, false},
        {"barely turned, tinted and added", smallTex.get(), -0.3, 1.02, {200, 255, 90}, 220, true},
        {"unturned, tinted (edges clamped)", smallTex.get(), 0, 1.37, {120, 255, 40}, 230, false},
        {"unturned, tinted and added", smallTex.get(), 0, 2.05, {255, 100, 255}, 255, true},
    };
    for (const Case& c : cases) {
        const double side = c.texture->pixelsWide();
        constexpr int kWidths[] = {8, 4, 1};
        std::vector<std::uint32_t> frames[3];
        for (int i = 0; i < 3; ++i) {
            // The quad at several sub-pixel places, so row lengths and
            // starting phases vary.
            SoftwareRenderer::limitSpanWidth(kWidths[i]);
            SoftwareRenderer r;
            r.beginFrame(kFrame, kFrame);
            r.drawQuad(backdropQuad(bg.get(), kFrame));
            for (int k = 0; k < 5; ++k) {
                const double rad = (c.degrees + k * 0.7) * 3.14159265358979 / 180.0;
                const double cs = std::cos(rad) * c.scale, sn = std::sin(rad) * c.scale;
                QuadCommand q;
                q.texture = c.texture;
                q.source = Rect(0, 0, float(side), float(side));
                q.size = Size(float(side), float(side));
                // The quad's centre at (cx, cy) of the frame, its y axis
                // turned downwards as the frame's.
                const double cx = 40 + k * 3.3, cy = 44 + k * 2.1, h = side / 2;
                q.toTarget = {float(cs), float(sn), float(sn), float(-cs), float(cx - cs * h - sn * h),
                              float(cy - sn * h + cs * h)};
                q.color = c.tint;
                q.opacity = c.opacity;
                q.blend = c.additive ? BlendFunc::additive() : BlendFunc::normal();
                r.drawQuad(q);
            }
            r.endFrame();
            frames[i].assign(r.frame().pixels, r.frame().pixels + kFrame * kFrame);
        }
        SoftwareRenderer::limitSpanWidth(8);
        for (int i = 0; i < 2; ++i) {
            int differing = 0;
            for (int p = 0; p < kFrame * kFrame; ++p) differing += frames[i][p] != frames[2][p];
            EXPECT_EQ(differing, 0) << c.name << ", " << kWidths[i] << " wide";
        }
        EXPECT_NE(frames[0], backdrop) << c.name << ": the quads land on the frame";
    }
    AutoreleasePool::drain();
}

// Turned quads take two short cuts that must change no pixel: they pass over
// the pixels that only their source's clear texels reach (a sparkle's or a
// dot's clear corners), and a quarter turn on whole pixels (a guide arrow
// standing up) reads its texels straight rather than through the filter.
// Were the reach drawn too tight, a rim pixel would lose the faint edge of a
// texel's bilinear weight; were a straight read a texel off, a whole column
// would shift. So every case is drawn with and without them and the frames
// compared byte for byte: angles where the reach's diagonal bounds fall flat
// (45 and 135 degrees) or its row bounds do (0 and 90), shrinking and growing
// scales, quarter turns either way, mirrored, on whole pixels, half off the
// frame, and a hair off whole pixels (through the filter then). The sources
// put their ink in one texel, in a corner, in a thin diagonal, in colour
// without alpha (which ADD still paints), and all over a source too large
// for a framed copy.
TEST(SoftwareRendererSpans, TurnedShortCutsChangeNoPixel) {
    constexpr int kFrame = 96, kSide = 20, kLargeSide = 260;
    const auto source = [](int side, const std::function<std::uint32_t(int, int)>& at) {
        std::vector<std::uint32_t> px(std::size_t(side) * side);
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) px[std::size_t(y) * side + x] = at(x, y);
        return RefPtr<Texture2D>(Texture2D::createWithPixels(px, side, side));
    };
    const auto opaque = [](int x, int y) {
        return packPremultiplied({static_cast<std::uint8_t>(40 + x * 9), static_cast<std::uint8_t>(200 - y * 7),
                                  static_cast<std::uint8_t>(x * y), 255});
    };
    RefPtr<Texture2D> lone = source(kSide, [&](int x, int y) { return x == 13 && y == 6 ? opaque(x, y) : 0u; });
    RefPtr<Texture2D> corner = source(kSide, [&](int x, int y) { return x + y < 5 ? opaque(x, y) : 0u; });
    RefPtr<Texture2D> diagonal = source(kSide, [&](int x, int y) { return std::abs(x - y) <= 1 ? opaque(x, y) : 0u; });
    RefPtr<Texture2D> glow = source(kSide, [](int x, int y) {
        const int d = std::abs(2 * x - kSide) + std::abs(2 * y - kSide);
        return d < kSide / 2 ? 0x00406080u : 0u;  // colour, no alpha
    });
    RefPtr<Texture2D> large = source(kLargeSide, [&](int x, int y) {
        return (x / 7 + y / 5) % 3 == 0 ? 0u
                                        : packPremultiplied({static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                             static_cast<std::uint8_t>(x ^ y), 180});
    });
    std::vector<std::uint32_t> backdrop(kFrame * kFrame);
    for (int i = 0; i < kFrame * kFrame; ++i)
        backdrop[i] = packPremultiplied({static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i / 7), 120, 255});
    RefPtr<Texture2D> bg(Texture2D::createWithPixels(backdrop, kFrame, kFrame));
    struct Case {
        const char* name;
        Texture2D* texture;
        bool additive;
    };
    const Case cases[] = {
        {"one texel", lone.get(), false},       {"a corner", corner.get(), false},
        {"a diagonal", diagonal.get(), false},  {"colour without alpha, added", glow.get(), true},
        {"one texel, added", lone.get(), true}, {"a large source", large.get(), false},
    };
    struct Place {
        double degrees, scale, cx, cy;
        bool mirrored;
    };
    std::vector<Place> places;
    int k = 0;
    for (double degrees : {0.01, 17.0, 45.0, 90.0, 135.0, 200.0, -63.0})
        for (double scale : {0.4, 1.0, 2.7}) {
            // Spread over the frame at sub-pixel places.
            places.push_back({degrees, scale, 14 + (k % 5) * 17.3, 14 + (k / 5) * 17.1, false});
            ++k;
        }
    for (double degrees : {90.0, -90.0, 270.0})
        for (bool mirrored : {false, true}) {
            places.push_back({degrees, 1.0, 30.0 + k % 4 * 13, 20.0 + k % 3 * 19, mirrored});  // whole pixels
            ++k;
        }
    places.push_back({90, 1.0, 3.0, 60.0, false});          // half off the frame's left
    places.push_back({-90, 1.0, 50.0, 93.0, true});         // and its foot
    places.push_back({90, 1.0, 61.0 + 1e-3, 40.0, false});  // a hair off whole pixels
    for (const Case& c : cases) {
        const double side = c.texture->pixelsWide(), h = side / 2;
        const double shrink = side > kSide ? 0.2 : 1.0;  // the large source at a fifth but for quarter turns
        std::vector<std::uint32_t> frames[2];
        unsigned long long composited[2] = {};
        for (int pass = 0; pass < 2; ++pass) {
            SoftwareRenderer::turnedShortCuts(pass == 0);
            SoftwareRenderer r;
            r.beginFrame(kFrame, kFrame);
            r.drawQuad(backdropQuad(bg.get(), kFrame));
            for (const Place& at : places) {
                const double scale = at.scale == 1.0 ? 1.0 : at.scale * shrink;
                const double rad = at.degrees * 3.14159265358979 / 180.0;
                const double cs = std::cos(rad) * scale, sn = std::sin(rad) * scale;
                const double m = at.mirrored ? -1.0 : 1.0;
                QuadCommand q;
                q.texture = c.texture;
                q.source = Rect(0, 0, float(side), float(side));
                q.size = Size(float(side), float(side));
                // The quad's centre at (cx, cy) of the frame, its y axis
                // turned downwards as the frame's, its x axis mirrored or not.
                q.toTarget = {float(m * cs),
                              float(m * sn),
                              float(sn),
                              float(-cs),
                              float(at.cx - m * cs * h - sn * h),
                              float(at.cy - m * sn * h + cs * h)};
                q.color = c.additive ? Color3B{255, 255, 255} : Color3B{250, 180, 255};
                q.opacity = 230;
                q.blend = c.additive ? BlendFunc::additive() : BlendFunc::normal();
                r.drawQuad(q);
            }
            r.endFrame();
            frames[pass].assign(r.frame().pixels, r.frame().pixels + kFrame * kFrame);
            composited[pass] = r.compositedPixels();
        }
        SoftwareRenderer::turnedShortCuts(true);
        int differing = 0;
        for (int p = 0; p < kFrame * kFrame; ++p) differing += frames[0][p] != frames[1][p];
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_NE(frames[1], backdrop) << c.name << ": the quads land on the frame";
        EXPECT_EQ(composited[0], composited[1]) << c.name << ": pixels passed over count as composited";
    }
    AutoreleasePool::drain();
}

// Unturned quads at whole-pixel scale (sprites at fractional positions, the
// page turn's mirrored flap, and whole-pixel copies too in the browser build
// and natively with AVX2, whose rows of 20 here take its eight-wide copy)
// and the frame's first draw take the compositor's row walk instead of
// pixman, and so do untinted quads at other scales (the scaled walk). Each case is drawn both ways: by
// the renderer, and by pixman itself (bilinear, PAD, the same 16.16
// transform) into a copy of the same frame. The walks must give the very same
// pixels; scaled, tinted small quads (particles) are tinted in the span loop
// and may differ by 3 levels (8-bit filter weights against pixman's 7, and
// the tint applied to the filtered sample instead of each texel).
TEST(SoftwareRendererWalks, UnturnedQuadsGivePixmansPixels) {
    constexpr int kTex = 20, kFrame = 48;
    std::vector<std::uint32_t> texels(kTex * kTex);
    for (int y = 0; y < kTex; ++y)
        for (int x = 0; x < kTex; ++x)
            texels[y * kTex + x] = packPremultiplied(
                {static_cast<std::uint8_t>(x * 12), static_cast<std::uint8_t>(y * 12),
                 static_cast<std::uint8_t>((x * y * 7) % 256), static_cast<std::uint8_t>(90 + (x * 7 + y * 11) % 166)});
    // Clear and opaque texels among them, which the copies' loops take short cuts for.
    for (int i = 0; i < kTex * kTex; i += 7) texels[i] = 0;
    for (int i = 3; i < kTex * kTex; i += 11) texels[i] |= 0xff000000u;
    std::vector<std::uint32_t> backdrop(kFrame * kFrame);
    for (int i = 0; i < kFrame * kFrame; ++i)
        backdrop[i] = packPremultiplied(
            {static_cast<std::uint8_t>(i * 5), static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(i), 255});
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(texels, kTex, kTex));
    RefPtr<Texture2D> bg(Texture2D::createWithPixels(backdrop, kFrame, kFrame));
    struct Case {
        const char* name;
        float scaleX, scaleY, x, y;  // the quad's corner (its node origin) in frame pixels, y down
        std::uint8_t opacity;
        bool additive, first;  // first: drawn onto the cleared frame, no backdrop
        Color3B tint;
        int tolerance;
    };
    const Color3B white = Color3B::white();
    const Case cases[] = {
        {"whole pixels", 1, 1, 7, 30, 255, false, false, white, 0},
        {"whole pixels, faded", 1, 1, 4, 27, 140, false, false, white, 0},
        {"whole pixels, added", 1, 1, 11, 33, 255, true, false, white, 0},
        {"whole pixels, faded and added", 1, 1, 2, 22, 90, true, false, white, 0},
        {"whole pixels, tinted", 1, 1, 9, 31, 255, false, false, {250, 120, 40}, 0},
        {"fraction across", 1, 1, 7.3f, 30, 255, false, false, white, 0},
        {"fraction below pixman's weights", 1, 1, 7.004f, 30, 255, false, false, white, 0},
        {"fraction, faded", 1, 1, 12.71f, 25, 150, false, false, white, 0},
        {"fraction, added", 1, 1, 3.55f, 40, 255, true, false, white, 0},
        {"mirrored", -1, 1, 31, 28, 255, false, false, white, 0},
        {"mirrored at a fraction", -1, 1, 30.42f, 28, 255, false, false, white, 0},
        {"mirrored, faded, added", -1, 1, 40.9f, 22, 200, true, false, white, 0},
        {"upside down", 1, -1, 9.6f, 6, 255, false, false, white, 0},
        {"clipped by the frame", -1, 1, 12.25f, 52, 255, false, false, white, 0},
        {"first draw", 1, 1, 6.6f, 33, 255, false, true, white, 0},
        {"first draw, mirrored and faded", -1, 1, 39, 35, 120, false, true, white, 0},
        {"tinted at a fraction", 1, 1, 5.3f, 29, 255, false, false, {250, 120, 40}, 0},
        // Between two texel rows: four texels a pixel.
        {"fraction down", 1, 1, 7, 30.4f, 255, false, false, white, 0},
        {"fractions both ways", 1, 1, 7.3f, 30.62f, 255, false, false, white, 0},
        {"fractions both ways, faded", 1, 1, 12.71f, 25.2f, 150, false, false, white, 0},
        {"fractions both ways, added", 1, 1, 3.55f, 40.81f, 255, true, false, white, 0},
        {"mirrored at fractions", -1, 1, 30.42f, 28.13f, 255, false, false, white, 0},
        {"mirrored, row fraction only", -1, 1, 31, 28.5f, 255, false, false, white, 0},
        {"mirrored, faded, added at fractions", -1, 1, 40.9f, 22.5f, 200, true, false, white, 0},
        {"upside down at fractions", 1, -1, 9.6f, 6.3f, 255, false, false, white, 0},
        {"turned half over at fractions", -1, -1, 33.1f, 7.9f, 220, false, false, white, 0},
        {"clipped at fractions", -1, 1, 12.25f, 52.7f, 255, false, false, white, 0},
        {"clipped on the left at fractions", 1, 1, -6.8f, 21.35f, 255, false, false, white, 0},
        // Rows that are not a whole number of four-pixel groups, and rows narrower than a group.
        {"six wide at fractions", 1, 1, 41.6f, 21.35f, 255, false, false, white, 0},
        {"six wide at fractions, faded and added", 1, 1, 41.6f, 9.7f, 130, true, false, white, 0},
        {"three wide at fractions", 1, 1, 44.7f, 30.3f, 255, false, false, white, 0},
        {"mirrored, thirteen wide at fractions", -1, 1, 55.4f, 12.6f, 255, false, false, white, 0},
        {"mirrored, seven wide at fractions, first draw", -1, 1, 7.2f, 40.45f, 255, false, true, white, 0},
        {"first draw at fractions", 1, 1, 6.6f, 33.45f, 255, false, true, white, 0},
        {"first draw at fractions, faded", 1, 1, 9.15f, 33.9f, 90, false, true, white, 0},
        {"tinted at fractions", 1, 1, 5.3f, 29.77f, 255, false, false, {250, 120, 40}, 0},
        // Other scales, untinted: pixman's bilinear sums, column by column.
        {"half size", 0.5f, 0.5f, 7, 30, 255, false, false, white, 0},
        {"half size at fractions", 0.5f, 0.5f, 7.3f, 30.62f, 255, false, false, white, 0},
        {"shrunk a little", 0.8f, 0.8f, 8.2f, 36.4f, 255, false, false, white, 0},
        {"grown, faded", 1.7f, 1.3f, 3.35f, 34.1f, 150, false, false, white, 0},
        {"stretched across, added", 2.3f, 0.9f, 1.6f, 27.75f, 255, true, false, white, 0},
        {"squeezed down, faded and added", 0.6f, 1.9f, 17.45f, 41.2f, 90, true, false, white, 0},
        {"mirrored and shrunk", -0.7f, 0.75f, 30.42f, 28.13f, 255, false, false, white, 0},
        {"upside down and grown", 1.4f, -1.2f, 9.6f, 6.3f, 255, false, false, white, 0},
        {"turned half over and shrunk, faded", -0.9f, -0.65f, 33.1f, 7.9f, 220, false, false, white, 0},
        {"grown past the frame", 2.9f, 2.6f, -11.3f, 47.4f, 255, false, false, white, 0},
        {"shrunk to rows narrower than a group", 0.13f, 0.4f, 20.3f, 30.35f, 255, false, false, white, 0},
        {"first draw, shrunk", 0.55f, 0.7f, 6.6f, 33.45f, 255, false, true, white, 0},
        {"first draw, grown and faded", 1.5f, 1.5f, 4.2f, 38.7f, 100, false, true, white, 0},
        {"scaled and tinted", 0.8f, 1.3f, 8.2f, 36, 255, false, false, {60, 210, 255}, 3},
        {"scaled, tinted, faded, added", 1.6f, 0.7f, 4.1f, 20, 170, true, false, {255, 90, 160}, 3},
    };
    const auto quadFor = [&](const Case& c) {
        QuadCommand q;
        q.texture = tex.get();
        q.source = Rect(0, 0, kTex, kTex);
        q.size = Size(kTex, kTex);
        // Node space is y up: row 0 of the texture is the quad's top.
        q.toTarget = {c.scaleX, 0, 0, -c.scaleY, c.x, c.y};
        q.opacity = c.opacity;
        q.color = c.tint;
        q.blend = c.additive ? BlendFunc::additive() : BlendFunc::normal();
        return q;
    };
    QuadCommand under;
    under.texture = bg.get();
    under.source = Rect(0, 0, kFrame, kFrame);
    under.size = Size(kFrame, kFrame);
    under.toTarget = {1, 0, 0, -1, 0, float(kFrame)};
    // The box of crisp pixel centres the quad covers.
    const auto boxOf = [&](const Case& c) {
        const double x0 = std::min<double>(c.x, c.x + kTex * c.scaleX),
                     x1 = std::max<double>(c.x, c.x + kTex * c.scaleX);
        const double y0 = std::min<double>(c.y, c.y - kTex * c.scaleY),
                     y1 = std::max<double>(c.y, c.y - kTex * c.scaleY);
        return std::array<int, 4>{std::clamp(int(std::floor(x0 + 0.5)), 0, kFrame),
                                  std::clamp(int(std::floor(y0 + 0.5)), 0, kFrame),
                                  std::clamp(int(std::floor(x1 + 0.5)), 0, kFrame),
                                  std::clamp(int(std::floor(y1 + 0.5)), 0, kFrame)};
    };
    // The reference: pixman on the texels (tinted first), the same box of crisp pixel centres.
    const auto pixmanFrame = [&](const std::vector<std::uint32_t>& from, const Case& c) {
        std::vector<std::uint32_t> want = c.first ? std::vector<std::uint32_t>(kFrame * kFrame, 0xff000000u) : backdrop;
        std::vector<std::uint32_t> source = from;
        for (auto& p : source) {
            const auto mul = [](unsigned v, unsigned t) { return (v * t + 127u) / 255u; };
            p = (p & 0xff000000u) | (mul((p >> 16) & 0xffu, c.tint.r) << 16) | (mul((p >> 8) & 0xffu, c.tint.g) << 8) |
                mul(p & 0xffu, c.tint.b);
        }
        pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kFrame, kFrame, want.data(), kFrame * 4);
        pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, kTex, kTex, source.data(), kTex * 4);
        // Target to texture: X = sx u + x and Y = y - sy (kTex - v), so
        // u = (X - x) / sx and v = kTex + (Y - y) / sy.
        const double a = 1.0 / c.scaleX, d = 1.0 / c.scaleY;
        pixman_transform_t t{};
        t.matrix[0][0] = pixman_fixed_t(a * 65536.0);
        t.matrix[0][2] = pixman_fixed_t(-double(c.x) * a * 65536.0);
        t.matrix[1][1] = pixman_fixed_t(d * 65536.0);
        t.matrix[1][2] = pixman_fixed_t((kTex - double(c.y) * d) * 65536.0);
        t.matrix[2][2] = pixman_fixed_1;
        pixman_image_set_transform(src, &t);
        pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
        const pixman_color_t fade{0, 0, 0, std::uint16_t(c.opacity * 257)};
        pixman_image_t* mask = c.opacity == 255 ? nullptr : pixman_image_create_solid_fill(&fade);
        const auto [bx0, by0, bx1, by1] = boxOf(c);
        pixman_image_composite32(c.additive ? PIXMAN_OP_ADD : PIXMAN_OP_OVER, src, mask, dst, bx0, by0, 0, 0, bx0, by0,
                                 bx1 - bx0, by1 - by0);
        if (mask) pixman_image_unref(mask);
        pixman_image_unref(src);
        pixman_image_unref(dst);
        return want;
    };
    // The largest channel difference between the renderer's frame and `want`.
    const auto worstAgainst = [&](const SoftwareRenderer& r, const std::vector<std::uint32_t>& want) {
        int worst = 0;
        const FramePixels got = r.frame();
        for (int i = 0; i < kFrame * kFrame; ++i)
            for (int ch = 0; ch < 32; ch += 8)
                worst = std::max(worst, std::abs(int((got.pixels[i] >> ch) & 0xffu) - int((want[i] >> ch) & 0xffu)));
        return worst;
    };
    for (const Case& c : cases) {
        const QuadCommand q = quadFor(c);
        const std::vector<std::uint32_t> want = pixmanFrame(texels, c);
        // Several frames alike: a quad drawn the same way again may be drawn
        // from a copy made for it, which must give the same pixels.
        SoftwareRenderer r;
        for (int frame = 0; frame < 3; ++frame) {
            r.beginFrame(kFrame, kFrame);
            if (!c.first) r.drawQuad(under);
            r.drawQuad(q);
            r.endFrame();
            EXPECT_LE(worstAgainst(r, want), c.tolerance) << c.name << ", frame " << frame;
        }
        int changed = 0;
        for (int i = 0; i < kFrame * kFrame; ++i) changed += want[i] != (c.first ? 0xff000000u : backdrop[i]);
        const auto [bx0, by0, bx1, by1] = boxOf(c);
        EXPECT_GT(changed, (bx1 - bx0) * (by1 - by0) / 2) << c.name << ": the quad lands on the frame";
        EXPECT_GT(bx1 - bx0, 2) << c.name;
    }

    // A copy made for a scaled quad follows its texture: frames drawn after
    // the texels change show the new ones, and two quads of one texture at
    // different scales in each frame each keep their own pixels.
    const Case shrunk{"shrunk", 0.8f, 0.8f, 8.2f, 36.4f, 255, false, false, white, 0};
    const Case grown{"grown", 1.7f, 1.3f, 20.35f, 30.1f, 255, false, false, white, 0};
    SoftwareRenderer r;
    std::vector<std::uint32_t> now = texels;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3) {
            for (int i = 0; i < kTex * kTex; i += 3) now[i] = 0xff2040c0u;
            std::copy(now.begin(), now.end(), tex->mutableData());
        }
        r.beginFrame(kFrame, kFrame);
        r.drawQuad(under);
        r.drawQuad(quadFor(shrunk));
        r.endFrame();
        EXPECT_EQ(worstAgainst(r, pixmanFrame(now, shrunk)), 0) << "frame " << frame;
    }
    for (int frame = 0; frame < 3; ++frame) {
        r.beginFrame(kFrame, kFrame);
        r.drawQuad(under);
        r.drawQuad(quadFor(shrunk));
        r.drawQuad(quadFor(grown));
        r.endFrame();
        // Pixman's two quads, one after the other.
        std::vector<std::uint32_t> want = pixmanFrame(now, shrunk);
        const std::vector<std::uint32_t> keep = backdrop;
        backdrop = want;
        want = pixmanFrame(now, grown);
        backdrop = keep;
        EXPECT_EQ(worstAgainst(r, want), 0) << "two scales, frame " << frame;
    }

    // So does the copy of a picture held at a fraction of a pixel, drawn
    // from its copy from the second frame on.
    const Case held{"held at a fraction", 1, 1, 10.5f, 30.25f, 200, false, false, white, 0};
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 3) {
            for (int i = 1; i < kTex * kTex; i += 4) now[i] = 0x80102030u;
            std::copy(now.begin(), now.end(), tex->mutableData());
        }
        r.beginFrame(kFrame, kFrame);
        r.drawQuad(under);
        r.drawQuad(quadFor(held));
        r.endFrame();
        EXPECT_EQ(worstAgainst(r, pixmanFrame(now, held)), 0) << "held, frame " << frame;
    }
    AutoreleasePool::drain();
}

/// A side x side picture of varied colours, half-clear in places unless
/// `opaque`, and an opaque backdrop of others, for the triangle tests.
std::vector<std::uint32_t> patternPicture(int side, bool opaque) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(side * side));
    for (int i = 0; i < side * side; ++i)
        px[i] = packPremultiplied({static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(i * 3),
                                   static_cast<std::uint8_t>(i / 5),
                                   opaque ? std::uint8_t(255) : static_cast<std::uint8_t>(60 + i % 196)});
    return px;
}
std::vector<std::uint32_t> patternBackdrop(int side) {
    std::vector<std::uint32_t> px(static_cast<std::size_t>(side * side));
    for (int i = 0; i < side * side; ++i)
        px[i] = packPremultiplied({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i % 256),
                                   static_cast<std::uint8_t>(i * 11), 255});
    return px;
}

/// What the renderer shows for a fan or soup of triangles: `bg` (a `side`
/// square) drawn whole, then `verts` of `tex` over it.
std::vector<std::uint32_t> trianglesOverBackdrop(Texture2D& bg, const Texture2D& tex, int side,
                                                 const std::vector<TexturedVertex>& verts, std::uint8_t opacity) {
    QuadCommand under;
    under.texture = &bg;
    under.source = Rect(0, 0, float(side), float(side));
    under.size = Size(float(side), float(side));
    under.toTarget = {1, 0, 0, -1, 0, float(side)};
    SoftwareRenderer r;
    r.beginFrame(side, side);
    r.drawQuad(under);
    r.drawTriangles(tex, verts, Color3B::white(), opacity, BlendFunc::normal());
    r.endFrame();
    const FramePixels got = r.frame();
    return {got.pixels, got.pixels + std::size_t(side) * std::size_t(side)};
}

/// Pixman's own pixels for the same: the triangles' coverage over the frame
/// (kept in `coverage`, one byte a pixel), faded by `opacity`, then
/// `picture` shifted by (shiftX, shiftY), edges padded, through it OVER
/// `backdrop`.
std::vector<std::uint32_t> pixmanTriangles(const std::vector<std::uint32_t>& backdrop,
                                           const std::vector<std::uint32_t>& picture, int side,
                                           const std::vector<TexturedVertex>& verts, std::uint8_t opacity,
                                           int shiftX, int shiftY, std::vector<std::uint8_t>& coverage) {
    std::vector<std::uint32_t> want = backdrop, source = picture;
    const int stride = (side + 3) & ~3;
    std::vector<std::uint32_t> maskBits(std::size_t(stride) * std::size_t(side) / 4, 0);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, side, side, maskBits.data(), stride);
    std::vector<pixman_triangle_t> tris;
    const auto fx = [](float v) { return pixman_double_to_fixed(v); };
    for (std::size_t i = 0; i + 2 < verts.size(); i += 3)
        tris.push_back({{fx(verts[i].position.x), fx(verts[i].position.y)},
                        {fx(verts[i + 1].position.x), fx(verts[i + 1].position.y)},
                        {fx(verts[i + 2].position.x), fx(verts[i + 2].position.y)}});
    pixman_add_triangles(mask, 0, 0, int(tris.size()), tris.data());
    if (opacity != 255) {
        const pixman_color_t fade{0, 0, 0, std::uint16_t(opacity * 257)};
        pixman_image_t* solid = pixman_image_create_solid_fill(&fade);
        pixman_image_composite32(PIXMAN_OP_IN, solid, nullptr, mask, 0, 0, 0, 0, 0, 0, side, side);
        pixman_image_unref(solid);
    }
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, want.data(), side * 4);
    pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, side, side, source.data(), side * 4);
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, dst, shiftX, shiftY, 0, 0, 0, 0, side, side);
    pixman_image_unref(src);
    pixman_image_unref(dst);
    pixman_image_unref(mask);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(maskBits.data());
    coverage.assign(std::size_t(side) * std::size_t(side), 0);
    for (int y = 0; y < side; ++y)
        std::copy_n(bytes + std::size_t(y) * std::size_t(stride), side, coverage.begin() + std::ptrdiff_t(y) * side);
    return want;
}

// A fan of triangles over a picture read one texel per pixel (a radial
// wipe's wedge cutting a grabbed scene) is composited by the renderer itself
// through the fan's coverage. It must give pixman's own pixels: the same
// coverage (pixman rasterises it), then the source IN the coverage OVER the
// frame, compared with pixman compositing the same source through the same
// coverage, including the antialiased rim.
TEST(SoftwareRendererWalks, WholePixelFansGivePixmansPixels) {
    constexpr int kFrame = 40;
    const std::vector<std::uint32_t> translucent = patternPicture(kFrame, false), backdrop = patternBackdrop(kFrame);
    const std::vector<std::uint32_t> opaque = patternPicture(kFrame, true);
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(translucent, kFrame, kFrame));
    // Known to be opaque, as a grab is: its wholly covered runs are copied.
    RefPtr<Texture2D> grab(Texture2D::createWithPixels(opaque, kFrame, kFrame));
    ASSERT_TRUE(grab->isOpaque());
    RefPtr<Texture2D> bg(Texture2D::createWithPixels(backdrop, kFrame, kFrame));
    struct Case {
        const char* name;
        float sweep;           // degrees of the fan, from straight up, clockwise
        float shiftX, shiftY;  // texel = pixel + shift
        std::uint8_t opacity;
        bool opaque;
    };
    const Case cases[] = {
        {"a sliver", 9, 0, 0, 255, false},
        {"past a quarter", 110, 0, 0, 255, false},
        {"most of the turn", 300, 0, 0, 255, false},
        {"shifted source", 200, 3, -2, 255, false},
        {"faded", 150, 0, 0, 140, false},
        {"an opaque grab", 230, 0, 0, 255, true},
        {"an opaque grab, shifted and faded", 130, -2, 1, 200, true},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint32_t>& picture = c.opaque ? opaque : translucent;
        std::vector<TexturedVertex> fan;
        const Vec2 centre{kFrame * 0.5f, kFrame * 0.5f};
        for (float a = 0; a < c.sweep; a += 7.f) {
            const float b = std::min(a + 7.f, c.sweep);
            const auto rim = [&](float deg) {
                const float r = deg * 3.14159265f / 180.f;
                return Vec2{centre.x + 30.f * std::sin(r), centre.y - 30.f * std::cos(r)};
            };
            for (const Vec2 p : {centre, rim(a), rim(b)}) fan.push_back({p, {p.x + c.shiftX, p.y + c.shiftY}});
        }
        const std::vector<std::uint32_t> got =
            trianglesOverBackdrop(*bg, c.opaque ? *grab : *tex, kFrame, fan, c.opacity);
        std::vector<std::uint8_t> cover;
        const std::vector<std::uint32_t> want =
            pixmanTriangles(backdrop, picture, kFrame, fan, c.opacity, int(c.shiftX), int(c.shiftY), cover);

        int differing = 0, rim = 0, changed = 0;
        for (int i = 0; i < kFrame * kFrame; ++i) {
            differing += got[i] != want[i];
            rim += cover[i] != 0 && cover[i] != 255 && cover[i] != c.opacity;
            changed += want[i] != backdrop[i];
        }
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_GT(rim, 5) << c.name << ": the fan has an antialiased rim";
        EXPECT_GT(changed, 20) << c.name << ": the fan lands on the frame";
    }
    AutoreleasePool::drain();
}

// The compositor works out a batch of triangles' coverage itself, the way
// pixman rasterises them: each soup (random triangles with one mapping,
// overlapping, thin, crossing the frame's edges, corners on pixman's sample
// rows) is drawn through it onto a backdrop, and must give what pixman's own
// coverage gives, composited by pixman, to the bit.
TEST(SoftwareRendererWalks, TriangleSoupsGivePixmansCoverage) {
    constexpr int kFrame = 48;
    const std::vector<std::uint32_t> picture = patternPicture(kFrame, true), backdrop = patternBackdrop(kFrame);
    RefPtr<Texture2D> tex(Texture2D::createWithPixels(picture, kFrame, kFrame));
    RefPtr<Texture2D> bg(Texture2D::createWithPixels(backdrop, kFrame, kFrame));
    struct Soup {
        const char* name;
        unsigned seed;
        int triangles;
        float from, to;  // corners are drawn from [from, to) on both axes
        bool onSampleRows;  // corners' y on pixman's sample rows (and a unit either side)
    };
    const Soup soups[] = {
        {"a few inside", 1, 3, 4, 44, false},         {"many overlapping", 2, 40, 2, 46, false},
        {"over the edges", 3, 12, -20, 68, false},    {"far over the edges", 11, 2, -90, 140, false},
        {"small ones", 5, 60, 10, 22, false},         {"corners on sample rows", 6, 25, 0, 48, true},
        {"sample rows, over the edges", 7, 25, -9, 57, true},
    };
    for (const Soup& soup : soups) {
        unsigned state = soup.seed;
        const auto next = [&] {
            state = state * 1664525u + 1013904223u;
            return double(state >> 8) / double(1u << 24);
        };
        std::vector<TexturedVertex> verts;
        while (int(verts.size()) < 3 * soup.triangles) {
            std::array<Vec2, 3> p;
            for (Vec2& v : p) {
                v.x = float(soup.from + (soup.to - soup.from) * next());
                v.y = float(soup.from + (soup.to - soup.from) * next());
                if (soup.onSampleRows) {
                    // Row k of a pixel's fifteen sample rows, give or take a unit of 16.16.
                    const int k = int(next() * 15), nudge = int(next() * 3) - 1;
                    const double row = std::floor(v.y) + (2185.0 + 4369.0 * k + nudge) / 65536.0;
                    v.y = float(row);
                }
            }
            const double area = (double(p[1].x) - p[0].x) * (double(p[2].y) - p[0].y) -
                                (double(p[2].x) - p[0].x) * (double(p[1].y) - p[0].y);
            if (std::abs(area) < 0.5) continue;  // the compositor skips collapsed ones
            for (const Vec2& v : p) verts.push_back({v, v});
        }
        const std::vector<std::uint32_t> got = trianglesOverBackdrop(*bg, *tex, kFrame, verts, 255);
        std::vector<std::uint8_t> cover;
        const std::vector<std::uint32_t> want = pixmanTriangles(backdrop, picture, kFrame, verts, 255, 0, 0, cover);

        int differing = 0, rim = 0;
        for (int i = 0; i < kFrame * kFrame; ++i) {
            differing += got[i] != want[i];
            rim += cover[i] != 0 && cover[i] != 255;
        }
        EXPECT_EQ(differing, 0) << soup.name;
        EXPECT_GT(rim, 10) << soup.name << ": the soup has antialiased edges";
    }
    AutoreleasePool::drain();
}

// Draws onto a target still to be made black, after a small first draw:
// an opaque picture at a fractional place (half over the square's tiles),
// the same picture faded, a half-clear picture across the opaque one's edge,
// and the opaque one turned. Only the unturned opaque one at full opacity
// may go without black under it.
void drawLayered(SoftwareRenderer& s) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    RefPtr<Texture2D> patch(testing::solidTexture(21, 13, {200, 20, 130, 255}));
    RefPtr<Texture2D> half(testing::quadrantTexture(16, 16, kRed, {0, 255, 0, 100}, kBlue, testing::kClear));
    const auto quad = [](Texture2D* t, AffineTransform toTarget) {
        return quadOf(t, Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())), toTarget);
    };
    s.drawQuad(quad(red.get(), {1, 0, 0, -1, 2, 10}));
    s.drawQuad(quad(patch.get(), {1, 0, 0, -1, 6.5f, 23.25f}));
    QuadCommand faded = quad(patch.get(), {1, 0, 0, -1, 3, 29});
    faded.opacity = 200;
    s.drawQuad(faded);
    s.drawQuad(quad(half.get(), {1, 0, 0, -1, 20, 28}));
    s.drawQuad(quad(patch.get(), {0.8f, 0.6f, 0.6f, -0.8f, 24, 12}));
}

// A target is untouched black (a scene drawn into it now comes out as in a
// black target of its own) until something is drawn into it: the frame from
// beginFrame(), a black target from its push, never a plain pushed target.
TEST_F(SoftwareRendererTest, UntouchedBlackUntilSomethingIsDrawn) {
    RefPtr<Texture2D> canvas(Texture2D::createEmpty(8, 8));
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    r.beginFrame(kSide, kSide);
    EXPECT_TRUE(r.untouchedBlack());
    r.drawQuad(quadOf(canvas.get(), Rect(0, 0, 8, 8), {1, 0, 0, -1, 3, 11}));
    EXPECT_TRUE(r.untouchedBlack()) << "a clear canvas draws nothing";
    r.pushBlackTarget(*canvas);
    EXPECT_TRUE(r.untouchedBlack());
    r.drawQuad(quadOf(red.get(), Rect(0, 0, 8, 8), {1, 0, 0, -1, 0, 8}));
    EXPECT_FALSE(r.untouchedBlack());
    r.popTarget();
    EXPECT_TRUE(r.untouchedBlack()) << "the frame itself is not drawn into yet";
    r.pushTarget(*canvas);
    EXPECT_FALSE(r.untouchedBlack()) << "a plain target holds what it holds";
    r.popTarget();
    r.fillRect(Size(2, 2), {1, 0, 0, -1, 0, 2}, Color4B{0, 0, 0, 255});
    EXPECT_FALSE(r.untouchedBlack());
    r.endFrame();
    r.beginFrame(kSide, kSide);
    EXPECT_TRUE(r.untouchedBlack()) << "every frame starts so";
    r.endFrame();
}

// The frame is cleared only where its first draw leaves it uncovered: a
// first draw over part of the frame leaves black around it, whatever was
// there the frame before, and so does a frame drawn with nothing at all or
// one whose first draw is a solid rectangle.
TEST_F(SoftwareRendererTest, TheFirstDrawLeavesBlackAroundIt) {
    RefPtr<Texture2D> white(testing::solidTexture(kSide, kSide, kWhite));
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    for (int round = 0; round < 2; ++round) {
        render(spriteAt(white.get(), 0, 0));  // the whole frame white
        ASSERT_EQ(px(0, 0), 0xffffffffu);
        if (round == 0) {
            render(spriteAt(red.get(), 10.4f, 20));
            EXPECT_TRUE(colorNear(px(12, 64 - 24), kRed, 0));
        } else {
            r.beginFrame(kSide, kSide);
            r.fillRect(Size(8, 8), {1, 0, 0, -1, 10, 30}, Color4B{255, 0, 0, 255});
            r.endFrame();
            EXPECT_TRUE(colorNear(px(12, 25), kRed, 0));
        }
        int nonBlack = 0;
        const FramePixels f = r.frame();
        for (int i = 0; i < f.width * f.height; ++i) nonBlack += f.pixels[i] != 0xff000000u;
        EXPECT_LE(nonBlack, 9 * 9) << "round " << round << ": only the red square is drawn";
        EXPECT_GE(nonBlack, 8 * 8) << "round " << round;
    }
    render(spriteAt(white.get(), 0, 0));
    r.beginFrame(kSide, kSide);
    r.endFrame();
    EXPECT_TRUE(frameIsBlack());
}

// The clear at the start of a frame fills only what earlier frames drew
// since the last clear. Whatever a sequence of frames drew, its last frame
// must come out exactly as a fresh renderer draws that frame alone: nothing
// an earlier frame left may show through, where it moved away from, where a
// frame drew nothing at all, after a resize, a read or a render target.
TEST_F(SoftwareRendererTest, EachFrameShowsNothingEarlierFramesDrew) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    RefPtr<Texture2D> white(testing::solidTexture(kSide, kSide, kWhite));
    RefPtr<Texture2D> canvas(Texture2D::createEmpty(16, 16));
    const auto quad = [](Texture2D* t, AffineTransform toTarget) {
        QuadCommand q;
        q.texture = t;
        q.source = Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh()));
        q.size = Size(float(t->pixelsWide()), float(t->pixelsHigh()));
        q.toTarget = toTarget;
        return q;
    };
    // Node space is y up: the square's top-left lands on (x, y - 8).
    const auto square = [&](float x, float y) { return quad(red.get(), {1, 0, 0, -1, x, y}); };
    const auto turned = [&](float x, float y) { return quad(red.get(), {0.8f, 0.6f, 0.6f, -0.8f, x, y}); };
    using Draw = std::function<void(SoftwareRenderer&)>;
    struct Frame {
        int width, height;
        Draw draw;
    };
    struct Case {
        const char* name;
        std::vector<Frame> frames;
    };
    const Draw nothing = [](SoftwareRenderer&) {};
    const Draw backdropAndSquare = [&](SoftwareRenderer& s) {
        s.drawQuad(quad(white.get(), {1, 0, 0, -1, 0, float(kSide)}));
        s.drawQuad(square(10.4f, 30));
    };
    const Draw shapes = [&](SoftwareRenderer& s) {
        const AffineTransform turn{0.7071f, -0.7071f, 0.7071f, 0.7071f, 32, 32};
        s.fillRect(Size(20, 20), turn, {0, 0, 255, 255});
        s.strokeRect(Rect(-20, -20, 40, 40), turn, {0, 255, 0, 255});
        s.strokeRect(Rect(0, 0, 30, 12), {1, 0, 0, -1, 3, 60}, {255, 255, 0, 255});
        s.fillRect(Size(6, 40), {1, 0, 0, -1, 50, 63}, {255, 0, 255, 200});
    };
    const Draw fan = [&](SoftwareRenderer& s) {
        const TexturedVertex tri[6] = {{{2, 2}, {0, 0}},  {{60, 2}, {8, 0}},  {{2, 60}, {0, 8}},
                                       {{60, 2}, {8, 0}}, {{60, 60}, {8, 8}}, {{2, 60}, {0, 8}}};
        s.drawTriangles(*red, tri, Color3B::white(), 200, BlendFunc::normal());
    };
    const auto at = [&](float x, float y, bool turn = false) {
        return Draw([=, &square, &turned](SoftwareRenderer& s) { s.drawQuad(turn ? turned(x, y) : square(x, y)); });
    };
    const Draw layered = [](SoftwareRenderer& s) { drawLayered(s); };
    const Case cases[] = {
        {"a square moves away", {{kSide, kSide, at(10, 20)}, {kSide, kSide, at(40, 50)}}},
        {"a turned square moves away", {{kSide, kSide, at(20, 20, true)}, {kSide, kSide, at(44, 60, true)}}},
        {"a frame of nothing between",
         {{kSide, kSide, at(3, 60)}, {kSide, kSide, nothing}, {kSide, kSide, at(50, 12)}}},
        {"three frames in three places",
         {{kSide, kSide, at(1, 9)}, {kSide, kSide, at(30.5f, 40)}, {kSide, kSide, at(55, 63)}}},
        {"a backdrop, then a square alone", {{kSide, kSide, backdropAndSquare}, {kSide, kSide, at(33.7f, 47.2f)}}},
        {"shapes, then nothing", {{kSide, kSide, shapes}, {kSide, kSide, nothing}}},
        {"a fan, then a square", {{kSide, kSide, fan}, {kSide, kSide, at(17, 17)}}},
        // Drawn first, a turned or added quad or a shape does not cover its
        // box: what the frame before drew under it must be cleared first.
        {"a fan, then a turned square over it",
         {{kSide, kSide, fan},
          {kSide, kSide,
           [&](SoftwareRenderer& s) {
               s.drawQuad(turned(30, 30));
               QuadCommand added = square(20.5f, 50);
               added.blend = BlendFunc::additive();
               s.drawQuad(added);
           }}}},
        {"shapes, then shapes and a fan",
         {{kSide, kSide, shapes},
          {kSide, kSide,
           [&](SoftwareRenderer& s) {
               shapes(s);
               fan(s);
           }}}},
        {"a square, then a smaller frame of another shape", {{kSide, kSide, backdropAndSquare}, {48, 80, at(20, 70)}}},
        {"a larger frame again", {{48, 80, at(40, 79)}, {kSide, kSide, at(5, 8)}}},
        {"the frame read before anything is drawn",
         {{kSide, kSide, shapes},
          {kSide, kSide,
           [&](SoftwareRenderer& s) {
               EXPECT_EQ(s.frame().at(32, 32), 0xff000000u);
               s.drawQuad(square(8, 40));
           }}}},
        // The clear is put off tile by tile: an opaque picture needs no
        // black under it, anything else does, and so do the parts of the
        // tiles around a picture's box.
        {"a small square first, then opaque, faded, half-clear and turned pictures",
         {{kSide, kSide, backdropAndSquare}, {kSide, kSide, layered}}},
        {"an opaque picture over the whole frame after a square",
         {{kSide, kSide, backdropAndSquare},
          {kSide, kSide,
           [&](SoftwareRenderer& s) {
               s.drawQuad(square(3, 60));
               s.drawQuad(quad(white.get(), {1, 0, 0, -1, 0, float(kSide)}));
               s.drawQuad(square(40.5f, 20));
           }}}},
        {"drawing only into a render target",
         {{kSide, kSide, at(12, 12)},
          {kSide, kSide,
           [&](SoftwareRenderer& s) {
               s.pushTarget(*canvas);
               s.drawQuad(square(4, 12));
               s.popTarget();
           }}}},
    };
    for (const Case& c : cases) {
        SoftwareRenderer played;
        for (const Frame& f : c.frames) {
            played.beginFrame(f.width, f.height);
            f.draw(played);
            played.endFrame();
        }
        SoftwareRenderer fresh;
        const Frame& last = c.frames.back();
        fresh.beginFrame(last.width, last.height);
        last.draw(fresh);
        fresh.endFrame();
        const FramePixels got = played.frame(), want = fresh.frame();
        ASSERT_EQ(got.width, want.width) << c.name;
        ASSERT_EQ(got.height, want.height) << c.name;
        int differing = 0, firstAt = -1;
        for (int i = 0; i < want.width * want.height; ++i)
            if (got.pixels[i] != want.pixels[i]) {
                ++differing;
                if (firstAt < 0) firstAt = i;
            }
        EXPECT_EQ(differing, 0) << c.name << ": the first at (" << firstAt % want.width << ", "
                                << firstAt / want.width << ")";
        // The cases draw something that shows in their first frame.
        SoftwareRenderer first;
        first.beginFrame(c.frames.front().width, c.frames.front().height);
        c.frames.front().draw(first);
        first.endFrame();
        EXPECT_NE(first.drawCount(), 0u) << c.name;
    }
}

// Scaled nearly to nothing, a quad's inverse mapping runs into the millions of
// texture pixels: more than the compositor's 16.16 fixed point holds. Such a
// quad covers less than a pixel and must draw nothing (and convert nothing
// out of range); a sprite far from the origin but really on screen still draws.
TEST_F(SoftwareRendererTest, QuadsScaledToNothingDrawNothingButFarOnesDo) {
    RefPtr<Texture2D> t(testing::solidTexture(8, 8, kWhite));
    struct Case {
        const char* name;
        AffineTransform toTarget;
    };
    const Case cases[] = {
        {"scaled to a ten-thousandth", {1e-4f, 0, 0, -1e-4f, 40, 40}},
        {"x squeezed, y stretched", {1e-6f, 0, 0, -1e3f, 40, 40}},
        {"turned and squeezed", {7e-5f, 7e-5f, -7e-5f, 7e-5f, 30, 30}},
        {"squeezed on a parent's offset", {2e-4f, 0, 0, -2e-4f, -5e6f, 30}},
    };
    for (const Case& c : cases) {
        QuadCommand q;
        q.texture = t.get();
        q.source = Rect(0, 0, 8, 8);
        q.size = Size(8, 8);
        q.toTarget = c.toTarget;
        r.beginFrame(kSide, kSide);
        r.drawQuad(q);
        q.color = {200, 100, 50};
        r.drawQuad(q);
        r.endFrame();
        EXPECT_TRUE(frameIsBlack()) << c.name;
    }
    // A wide picture shrunk 64 times and placed 900 pixels from the origin:
    // its mapping's offset is beyond 16.16 too, but the sprite is on screen.
    SoftwareRenderer wide;
    RefPtr<Texture2D> strip(testing::solidTexture(2048, 64, kGreen));
    QuadCommand q;
    q.texture = strip.get();
    q.source = Rect(0, 0, 2048, 64);
    q.size = Size(2048, 64);
    q.toTarget = {1.f / 64, 0, 0, -1.f / 64, 900, 2};
    wide.beginFrame(1024, 4);
    wide.drawQuad(q);
    wide.endFrame();
    EXPECT_TRUE(colorNear(wide.frame().at(915, 1), kGreen, 0));
    EXPECT_TRUE(colorNear(wide.frame().at(899, 1), kBlack, 0));
    EXPECT_TRUE(colorNear(wide.frame().at(933, 1), kBlack, 0));
}

TEST_F(SoftwareRendererTest, RenderTargetsRedirectDrawingEvenOutsideAFrame) {
    RefPtr<Texture2D> target(Texture2D::createEmpty(16, 8));
    RefPtr<Texture2D> red(testing::solidTexture(4, 4, kRed));
    SoftwareRenderer fresh;  // no frame begun yet
    EXPECT_EQ(fresh.targetSize(), Size(0, 0));
    fresh.pushTarget(*target);
    EXPECT_EQ(fresh.targetSize(), Size(16, 8));
    EXPECT_EQ(fresh.targetDepth(), 1u);
    // Maps y up to y down for a target 8 high: y becomes 8 - y. The 4 x 4 sprite at (2, 0) lands
    // on columns 2 to 5, rows 4 to 7, so (2, 3) and (1, 7) are just outside.
    const AffineTransform upright{1, 0, 0, -1, 0, 8};
    spriteAt(red.get(), 2, 0)->visit(fresh, upright);
    fresh.popTarget();
    EXPECT_EQ(fresh.targetDepth(), 0u);
    EXPECT_TRUE(colorNear(target->pixel(2, 7), kRed, 0)) << "bottom-left of the target";
    EXPECT_TRUE(colorNear(target->pixel(2, 3), testing::kClear, 0));
    EXPECT_TRUE(colorNear(target->pixel(1, 7), testing::kClear, 0));

    // Inside a frame, the frame is left alone while a target is pushed.
    r.beginFrame(kSide, kSide);
    r.pushTarget(*target);
    // Covers the whole target, replacing the red from before. Had it gone to the frame, the black
    // check below would fail.
    r.fillRect(Size(16, 8), upright, {0, 0, 255, 255});
    r.popTarget();
    r.endFrame();
    EXPECT_TRUE(frameIsBlack());
    EXPECT_TRUE(colorNear(target->pixel(15, 0), kBlue, 0));

    // Created just before the extra pop, so the one line it must hold comes from that call.
    LogCapture log;
    r.popTarget();  // unbalanced: logged, harmless
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(r.targetSize(), Size(kSide, kSide));
}

// A texture pushed to start black puts the black off until its first draw,
// as the frame's clear is. Whatever is drawn into it, and whatever it held
// before, it must come out exactly as the same draws over a texture filled
// black first.
TEST_F(SoftwareRendererTest, ABlackTargetComesOutAsDrawingOverAFilledOne) {
    RefPtr<Texture2D> red(testing::solidTexture(8, 8, kRed));
    RefPtr<Texture2D> half(testing::quadrantTexture(16, 16, kRed, {0, 255, 0, 100}, kBlue, testing::kClear));
    RefPtr<Texture2D> backdrop(testing::solidTexture(40, 30, {10, 200, 30, 255}));
    RefPtr<Texture2D> patch(testing::solidTexture(30, 20, {200, 20, 130, 255}));
    RefPtr<Texture2D> inner(Texture2D::createEmpty(8, 8));
    const auto quad = [](Texture2D* t, AffineTransform toTarget, BlendFunc blend = BlendFunc::normal()) {
        QuadCommand q;
        q.texture = t;
        q.source = Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh()));
        q.size = Size(float(t->pixelsWide()), float(t->pixelsHigh()));
        q.toTarget = toTarget;
        q.blend = blend;
        return q;
    };
    using Draw = std::function<void(SoftwareRenderer&)>;
    struct Case {
        const char* name;
        Draw draw;
    };
    const Case cases[] = {
        {"nothing", [](SoftwareRenderer&) {}},
        {"an opaque picture inside it, then a square",
         [&](SoftwareRenderer& s) {
             s.drawQuad(quad(patch.get(), {1, 0, 0, -1, 5, 25}));
             s.drawQuad(quad(red.get(), {1, 0, 0, -1, 10.4f, 20}));
         }},
        {"a half-clear picture at a fractional place first",
         [&](SoftwareRenderer& s) {
             s.drawQuad(quad(half.get(), {1, 0, 0, -1, 20.3f, 30.6f}));
         }},
        {"a picture half faded first",
         [&](SoftwareRenderer& s) {
             QuadCommand q = quad(backdrop.get(), {1, 0, 0, -1, 0, 30});
             q.opacity = 128;
             s.drawQuad(q);
         }},
        {"a turned picture first",
         [&](SoftwareRenderer& s) {
             s.drawQuad(quad(half.get(), {0.8f, 0.6f, 0.6f, -0.8f, 20, 30}));
         }},
        {"an added picture first",
         [&](SoftwareRenderer& s) {
             s.drawQuad(quad(half.get(), {1, 0, 0, -1, 5, 20}, BlendFunc::additive()));
         }},
        {"a shape first",
         [&](SoftwareRenderer& s) {
             s.fillRect(Size(20, 10), {1, 0, 0, -1, 3, 12}, {0, 0, 255, 128});
         }},
        {"a fan first",
         [&](SoftwareRenderer& s) {
             const TexturedVertex tri[3] = {{{2, 2}, {0, 0}}, {{40, 2}, {8, 0}}, {{2, 30}, {0, 8}}};
             s.drawTriangles(*red, tri, Color3B::white(), 255, BlendFunc::normal());
         }},
        {"a square first, then opaque, faded, half-clear and turned pictures",
         [](SoftwareRenderer& s) { drawLayered(s); }},
        {"another target drawn into first, then a backdrop",
         [&](SoftwareRenderer& s) {
             s.pushTarget(*inner);
             s.drawQuad(quad(red.get(), {1, 0, 0, -1, 0, 8}));
             s.popTarget();
             s.drawQuad(quad(backdrop.get(), {1, 0, 0, -1, 0, 30}));
         }},
    };
    for (const Case& c : cases) {
        RefPtr<Texture2D> put(Texture2D::createEmpty(40, 30)), filled(Texture2D::createEmpty(40, 30));
        put->fill(0xffffffffu);  // what it held before must not show
        filled->fill(0xff000000u);
        r.beginFrame(kSide, kSide);
        r.pushBlackTarget(*put);
        c.draw(r);
        r.popTarget();
        r.pushTarget(*filled);
        c.draw(r);
        r.popTarget();
        r.endFrame();
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) differing += put->pixel(x, y) != filled->pixel(x, y);
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_TRUE(frameIsBlack()) << c.name;
    }
}

// A black target drawn with the same quads as last time keeps its pixels
// (a transition grabs a still scene every frame). Whatever differs the
// second time, the target must come out as a fresh renderer draws it, and
// be kept only when nothing differs.
TEST_F(SoftwareRendererTest, ABlackTargetDrawnAsLastTimeIsKeptAndAnyChangeDrawsItAgain) {
    RefPtr<Texture2D> backdrop(testing::solidTexture(40, 30, {10, 200, 30, 255}));
    RefPtr<Texture2D> half(testing::quadrantTexture(16, 16, kRed, {0, 255, 0, 100}, kBlue, testing::kClear));
    RefPtr<Texture2D> canvas(Texture2D::createEmpty(8, 8));
    canvas->fill(0xff0000ffu);
    const auto quad = [](Texture2D* t, AffineTransform toTarget) {
        return quadOf(t, Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())), toTarget);
    };
    // The first time: a backdrop, a turned picture, a fractional one, and a
    // canvas. The other cases change that list.
    const std::vector<QuadCommand> firstQuads = {
        quad(backdrop.get(), {1, 0, 0, -1, 0, 30}),
        quad(half.get(), {0.8f, 0.6f, 0.6f, -0.8f, 20, 30}),
        quad(half.get(), {1, 0, 0, -1, 3.4f, 20.6f}),
        quad(canvas.get(), {1, 0, 0, -1, 30, 10}),
    };
    using Draw = std::function<void(SoftwareRenderer&)>;
    const auto drawing = [](std::vector<QuadCommand> quads) -> Draw {
        return [quads](SoftwareRenderer& s) {
            for (const QuadCommand& q : quads) s.drawQuad(q);
        };
    };
    const auto changed = [&](const std::function<void(std::vector<QuadCommand>&)>& change) {
        std::vector<QuadCommand> quads = firstQuads;
        change(quads);
        return drawing(std::move(quads));
    };
    const Draw first = drawing(firstQuads);
    struct Case {
        const char* name;
        std::function<void(SoftwareRenderer&, Texture2D& target)> between;  // after the first time
        Draw second;                                                        // the target's draws the second time
        bool kept;
        bool keptAfter = true;  // kept the third time
        Draw third = nullptr;   // the third time's draws, when not `second`
    };
    const Case cases[] = {
        {"the same quads", nullptr, first, true},
        {"a picture moved", nullptr, changed([](auto& quads) { quads[2].toTarget.tx = 3.5f; }), false},
        {"a picture faded", nullptr, changed([](auto& quads) { quads[1].opacity = 120; }), false},
        {"the last quad left out", nullptr, changed([](auto& quads) { quads.pop_back(); }), false},
        {"a quad more", nullptr, changed([&](auto& quads) {
             quads.push_back(quad(half.get(), {1, 0, 0, -1, 12, 12}));
         }),
         false},
        // A fan among the quads: their list no longer says all that was
        // drawn, so the same quads without it (the third time) are no match.
        {"a fan among the same quads", nullptr,
         [&](SoftwareRenderer& s) {
             s.drawQuad(firstQuads[0]);
             const TexturedVertex tri[3] = {{{2, 2}, {0, 0}}, {{30, 2}, {8, 0}}, {{2, 25}, {0, 8}}};
             s.drawTriangles(*canvas, tri, Color3B::white(), 255, BlendFunc::normal());
             for (std::size_t i = 1; i < firstQuads.size(); ++i) s.drawQuad(firstQuads[i]);
         },
         false, false, first},
        {"a picture drawn into in between",
         [&](SoftwareRenderer& s, Texture2D&) {
             s.pushTarget(*canvas);
             s.drawQuad(quad(half.get(), {1, 0, 0, -1, -4, 8}));
             s.popTarget();
         },
         first, false},
        {"the target itself drawn into in between",
         [&](SoftwareRenderer& s, Texture2D& target) {
             s.pushTarget(target);
             s.drawQuad(quad(half.get(), {1, 0, 0, -1, 0, 16}));
             s.popTarget();
         },
         first, false},
    };
    // One frame whose black target gets `draw`.
    const auto frameWith = [&](SoftwareRenderer& s, Texture2D& target, const Draw& draw) {
        s.beginFrame(kSide, kSide);
        s.pushBlackTarget(target);
        draw(s);
        s.popTarget();
        s.endFrame();
    };
    // How many pixels of `target` differ from a fresh renderer's drawing of `draw`.
    const auto differingFromFresh = [&](const Texture2D& target, const Draw& draw) {
        SoftwareRenderer fresh;
        RefPtr<Texture2D> want(Texture2D::createEmpty(40, 30));
        frameWith(fresh, *want, draw);
        int differing = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) differing += target.pixel(x, y) != want->pixel(x, y);
        return differing;
    };
    for (const Case& c : cases) {
        canvas->fill(0xff0000ffu);
        RefPtr<Texture2D> target(Texture2D::createEmpty(40, 30));
        frameWith(r, *target, first);
        if (c.between) c.between(r, *target);
        const unsigned long keptBefore = r.targetsKept();
        frameWith(r, *target, c.second);
        EXPECT_EQ(r.targetsKept() - keptBefore, c.kept ? 1u : 0u) << c.name;
        EXPECT_EQ(differingFromFresh(*target, c.second), 0) << c.name;

        // Once more, as the second time unless the case says otherwise.
        const Draw& third = c.third ? c.third : c.second;
        const unsigned long keptThen = r.targetsKept();
        frameWith(r, *target, third);
        EXPECT_EQ(r.targetsKept() - keptThen, c.keptAfter ? 1u : 0u) << c.name << ", a third time";
        EXPECT_EQ(differingFromFresh(*target, third), 0) << c.name << ", a third time";
    }
}

// Copies and walks OVER or ADD skip the bands of a picture where it is
// known to be clear: from its second draw for a picture (once it has been
// looked at), at once for a canvas cleared and drawn into. Every case must
// give the very frame it gives drawn whole: between pixels a pixel reads the
// next column and row too, and beyond the region's edge its edge texels.
TEST_F(SoftwareRendererTest, ClearMarginsSkippedChangeNoPixel) {
    constexpr int kW = 40, kH = 50;
    // Ink in a slanted band with clear margins, a lone texel at the far
    // corner, one on the first row of a band right of the band above, and
    // half-clear texels; the rest clear.
    std::vector<std::uint32_t> texels(kW * kH, 0u);
    for (int y = 3; y < 37; ++y)
        for (int x = y / 3; x < y / 3 + 17; ++x)
            texels[y * kW + x] = packPremultiplied({static_cast<std::uint8_t>(x * 6), static_cast<std::uint8_t>(y * 5),
                                                    90, static_cast<std::uint8_t>(x % 3 ? 255 : 120)});
    texels[kH * kW - 1] = packPremultiplied({0, 255, 0, 255});
    texels[16 * kW + 35] = packPremultiplied({255, 0, 255, 255});
    RefPtr<Texture2D> picture(Texture2D::createWithPixels(texels, kW, kH));
    RefPtr<Texture2D> backdrop(testing::quadrantTexture(kSide, kSide, kWhite, kBlue, {0, 90, 0, 255}, kRed));
    RefPtr<Texture2D> canvas(Texture2D::createEmpty(kW, kH));
    RefPtr<Texture2D> dot(testing::solidTexture(6, 5, {200, 40, 10, 200}));
    struct Case {
        const char* name;
        Texture2D* texture;
        Rect source;  // texture pixels, y down
        float x, y;   // the quad's top-left corner in frame pixels
        BlendFunc blend;
        Color3B tint;
        float across = 1;  // -1: mirrored
    };
    const Case cases[] = {
        {"the whole picture", picture.get(), Rect(0, 0, kW, kH), 7, 3, BlendFunc::normal(), Color3B::white()},
        {"added", picture.get(), Rect(0, 0, kW, kH), 12, 9, BlendFunc::additive(), Color3B::white()},
        {"tinted", picture.get(), Rect(0, 0, kW, kH), 3, 11, BlendFunc::normal(), {250, 120, 40}},
        {"a region off the bands' edges", picture.get(), Rect(5, 13, 30, 29), 21, 17, BlendFunc::normal(),
         Color3B::white()},
        {"clipped by the frame", picture.get(), Rect(0, 0, kW, kH), -9, 27, BlendFunc::normal(), Color3B::white()},
        {"a canvas drawn into once", canvas.get(), Rect(0, 0, kW, kH), 5, 6, BlendFunc::normal(), Color3B::white()},
        {"between pixels", picture.get(), Rect(0, 0, kW, kH), 7.4f, 3.7f, BlendFunc::normal(), Color3B::white()},
        {"between columns", picture.get(), Rect(0, 0, kW, kH), 7.5f, 3, BlendFunc::additive(), Color3B::white()},
        {"between rows", picture.get(), Rect(0, 0, kW, kH), 7, 3.25f, BlendFunc::normal(), {250, 120, 40}},
        {"mirrored between pixels", picture.get(), Rect(0, 0, kW, kH), 6.6f, 2.2f, BlendFunc::normal(),
         Color3B::white(), -1},
        {"between pixels, ink on the region's left edge", picture.get(), Rect(8, 5, 20, 30), 4.5f, 6.5f,
         BlendFunc::normal(), Color3B::white()},
        {"mirrored, ink on the region's left edge", picture.get(), Rect(8, 5, 20, 30), 4.5f, 6.5f, BlendFunc::normal(),
         Color3B::white(), -1},
        {"between pixels, a region off the bands' edges", picture.get(), Rect(5, 13, 30, 29), 21.6f, 17.3f,
         BlendFunc::normal(), Color3B::white()},
        {"a canvas between pixels", canvas.get(), Rect(0, 0, kW, kH), 5.5f, 6.5f, BlendFunc::normal(),
         Color3B::white()},
    };
    r.pushTarget(*canvas);
    r.drawQuad(quadOf(dot.get(), Rect(0, 0, 6, 5), {1, 0, 0, -1, 23, 40}));  // rows 35..39: the third band
    r.popTarget();
    const auto frame = [&](Texture2D* t, const Case& c) {
        r.beginFrame(kSide, kSide);
        r.drawQuad(backdropQuad(backdrop.get(), kSide));
        if (t) {
            QuadCommand q = quadOf(
                t, c.source,
                {c.across, 0, 0, -1, c.x + (c.across < 0 ? c.source.size.width : 0.f), c.y + c.source.size.height});
            q.blend = c.blend;
            q.color = c.tint;
            r.drawQuad(q);
        }
        r.endFrame();
        return std::vector<std::uint32_t>(r.frame().pixels, r.frame().pixels + kSide * kSide);
    };
    const std::vector<std::uint32_t> bare = frame(nullptr, cases[0]);
    for (const Case& c : cases) {
        // The same pixels in a picture never drawn before: drawn whole.
        RefPtr<Texture2D> fresh(Texture2D::createWithPixels(
            std::span<const std::uint32_t>(c.texture->data(), std::size_t(kW) * kH), kW, kH));
        const std::vector<std::uint32_t> whole = frame(fresh.get(), c);
        (void)frame(c.texture, c);  // looked at
        const std::vector<std::uint32_t> parts = frame(c.texture, c);
        int differing = 0;
        for (int i = 0; i < kSide * kSide; ++i) differing += whole[i] != parts[i];
        EXPECT_EQ(differing, 0) << c.name;
        EXPECT_NE(parts, bare) << c.name << ": the quad shows";
    }
}

/// A frame drawn by `frame` with nothing left out (`plain` times), then once
/// with what covers hide left out: how many of its pixels differ from the
/// plain one, and how many were left out.
struct LeftOut {
    int differing = 0;
    unsigned long long hidden = 0;
};
LeftOut leftOut(const SoftwareRenderer& r, const std::function<std::vector<std::uint32_t>()>& frame, int plain) {
    SoftwareRenderer::skipCovered(false);
    std::vector<std::uint32_t> drawn;
    for (int i = 0; i < plain; ++i) drawn = frame();
    SoftwareRenderer::skipCovered(true);
    const unsigned long long before = r.hiddenPixels();
    const std::vector<std::uint32_t> skipped = frame();
    LeftOut out;
    out.hidden = r.hiddenPixels() - before;
    for (std::size_t i = 0; i < drawn.size() && i < skipped.size(); ++i) out.differing += drawn[i] != skipped[i];
    if (drawn.size() != skipped.size()) out.differing += 1;
    return out;
}

// A frame's quads are drawn once the frame ends, and those that later
// opaque whole-pixel copies hide (wholly, or mostly: cut around the copy)
// are left out. Each case's frame is the frame drawn with nothing left
// out, and the pixels left out are those the case expects. A copy hides
// by bands of 16 of its rows: where the band's rows are all opaque.
TEST_F(SoftwareRendererTest, QuadsHiddenByLaterOpaqueCopiesAreLeftOut) {
    constexpr int kCover = 48;
    // Opaque but for translucent left and right edges, a clear hole in its
    // second band and a texel a level short of opaque in its third: its
    // opaque bands are columns [2, 46), [2, 30) and [11, 46).
    std::vector<std::uint32_t> texels(kCover * kCover, packPremultiplied({30, 160, 90, 255}));
    for (int y = 0; y < kCover; ++y)
        for (int x = 0; x < kCover; ++x) {
            if (x < 2 || x >= kCover - 2) texels[y * kCover + x] = packPremultiplied({20, 20, 200, 100});
            if (x >= 30 && x < 38 && y >= 22 && y < 30) texels[y * kCover + x] = 0u;
        }
    texels[40 * kCover + 10] = packPremultiplied({200, 200, 200, 254});
    RefPtr<Texture2D> cover(Texture2D::createWithPixels(texels, kCover, kCover));
    // A frame-sized one, opaque but for an 8 x 8 hole across rows 22..29.
    std::vector<std::uint32_t> full(kSide * kSide, packPremultiplied({90, 30, 160, 255}));
    for (int y = 22; y < 30; ++y)
        for (int x = 30; x < 38; ++x) full[y * kSide + x] = 0u;
    RefPtr<Texture2D> fullCover(Texture2D::createWithPixels(full, kSide, kSide));
    RefPtr<Texture2D> backdrop(testing::quadrantTexture(kSide, kSide, kWhite, kBlue, {0, 90, 0, 255}, kRed));
    RefPtr<Texture2D> sprite(testing::quadrantTexture(12, 12, kRed, {0, 255, 0, 100}, kBlue, kWhite));
    // The picture's top-left corner at frame pixel (x, y).
    const auto at = [](Texture2D* t, float x, float y) {
        return quadOf(t, Rect(0, 0, float(t->pixelsWide()), float(t->pixelsHigh())),
                      {1, 0, 0, -1, x, y + float(t->pixelsHigh())});
    };
    // Drawn at (8, 8), the cover's bands hide frame columns 10..53 of rows
    // 8..23, 10..37 of rows 24..39 and 19..53 of rows 40..55.
    const QuadCommand coverAt8 = at(cover.get(), 8, 8);
    QuadCommand turned = quadOf(sprite.get(), Rect(0, 0, 6, 6), {0.96f, 0.28f, 0.28f, -0.96f, 30, 19});
    QuadCommand tinted = coverAt8, faded = coverAt8, added = coverAt8;
    tinted.color = {250, 200, 100};
    faded.opacity = 254;
    added.blend = BlendFunc::additive();
    const QuadCommand back = at(backdrop.get(), 0, 0);
    struct Case {
        const char* name;
        std::vector<QuadCommand> quads;
        unsigned long long hidden;  // a frame; ~0: more than a 6 x 6 box
        bool rectBetween = false;   // a solid rectangle after the first quad
    };
    const Case cases[] = {
        {"a sprite wholly under the cover", {back, at(sprite.get(), 12, 10), coverAt8}, 12 * 12},
        {"a turned sprite wholly under it", {back, turned, coverAt8}, ~0ull},
        {"the first quad hidden, the next drawn over black where the first was",
         {at(sprite.get(), 12, 10), at(sprite.get(), 4, 2), coverAt8},
         12 * 12},
        {"a sprite mostly under it, cut around it", {back, at(sprite.get(), 12, 30), coverAt8}, 12 * 10 + 5 * 2},
        {"a sprite by the hole", {back, at(sprite.get(), 36, 28), coverAt8}, 0},
        {"a sprite by the texel short of opaque", {back, at(sprite.get(), 12, 42), coverAt8}, 0},
        {"the backdrop cut around a frame-sized cover", {back, at(fullCover.get(), 0, 0)}, kSide * kSide - 16 * 34},
        {"the cover between pixels", {back, at(sprite.get(), 12, 10), at(cover.get(), 8.5f, 8)}, 0},
        {"the cover tinted", {back, at(sprite.get(), 12, 10), tinted}, 0},
        {"the cover faded", {back, at(sprite.get(), 12, 10), faded}, 0},
        {"the cover added", {back, at(sprite.get(), 12, 10), added}, 0},
        {"the cover drawn first", {coverAt8, at(sprite.get(), 12, 10)}, 0},
        {"a rectangle between sprite and cover", {at(sprite.get(), 12, 10), coverAt8}, 0, true},
    };
    const auto frame = [&](const Case& c) {
        r.beginFrame(kSide, kSide);
        for (std::size_t k = 0; k < c.quads.size(); ++k) {
            r.drawQuad(c.quads[k]);
            if (k == 0 && c.rectBetween) r.fillRect(Size(6, 6), {1, 0, 0, -1, 40, 62}, {255, 255, 0, 255});
        }
        r.endFrame();
        return std::vector<std::uint32_t>(r.frame().pixels, r.frame().pixels + kSide * kSide);
    };
    for (const Case& c : cases) {
        // The pictures' bands are looked for the second time a version is drawn.
        const LeftOut run = leftOut(
            r, [&] { return frame(c); }, 2);
        EXPECT_EQ(run.differing, 0) << c.name;
        if (c.hidden == ~0ull)
            EXPECT_GT(run.hidden, 6u * 6u) << c.name;
        else
            EXPECT_EQ(run.hidden, c.hidden) << c.name;
    }
}

// A black target drawn into only with blends that keep opaque pixels
// opaque (a transition's grab) is known opaque once popped, without a look;
// the frame then hides what lies under it wherever it is drawn unturned,
// filtered or not. Each frame here equals the one drawn with nothing left
// out.
TEST_F(SoftwareRendererTest, ABlackTargetDrawnOverIsKnownOpaqueAndHidesWhatIsUnderIt) {
    RefPtr<Texture2D> half(testing::quadrantTexture(16, 16, kRed, {0, 255, 0, 100}, kBlue, testing::kClear));
    const QuadCommand halfQuad = quadOf(half.get(), Rect(0, 0, 16, 16), {1, 0, 0, -1, 3.5f, 20});
    const TexturedVertex tri[3] = {{{2, 2}, {0, 0}}, {{30, 2}, {16, 0}}, {{2, 30}, {0, 16}}};
    constexpr BlendFunc kCopy{BlendFactor::One, BlendFactor::Zero};
    constexpr BlendFunc kCut{BlendFactor::Zero, BlendFactor::OneMinusSrcAlpha};
    using Draw = std::function<void(SoftwareRenderer&)>;
    const auto withBlend = [&](BlendFunc b) {
        return [&, b](SoftwareRenderer& s) {
            QuadCommand q = halfQuad;
            q.blend = b;
            s.drawQuad(q);
        };
    };
    const auto trianglesWith = [&](BlendFunc b) {
        return [&, b](SoftwareRenderer& s) { s.drawTriangles(*half, tri, Color3B::white(), 255, b); };
    };
    struct Grab {
        const char* name;
        Draw draw;
        bool opaque;
    };
    const Grab grabs[] = {
        {"nothing drawn", [](SoftwareRenderer&) {}, true},
        {"a translucent picture OVER, turned",
         [&](SoftwareRenderer& s) {
             QuadCommand q = halfQuad;
             q.toTarget = {0.8f, 0.6f, 0.6f, -0.8f, 10, 30};
             s.drawQuad(q);
         },
         true},
        {"a picture added", withBlend(BlendFunc::additive()), true},
        {"triangles OVER", trianglesWith(BlendFunc::normal()), true},
        {"a translucent rectangle",
         [](SoftwareRenderer& s) {
             s.fillRect(Size(10, 10), {1, 0, 0, -1, 4, 14}, {0, 0, 255, 90});
         },
         true},
        {"a translucent picture copied", withBlend(kCopy), false},
        {"triangles copied", trianglesWith(kCopy), false},
        {"a picture cut out", withBlend(kCut), false},
    };
    for (const Grab& g : grabs) {
        RefPtr<Texture2D> grab(Texture2D::createEmpty(40, 40));
        r.beginFrame(kSide, kSide);
        r.pushBlackTarget(*grab);
        g.draw(r);
        r.popTarget();
        r.endFrame();
        EXPECT_EQ(grab->knownOpaque(), g.opaque) << g.name;
        bool allOpaque = true;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) allOpaque = allOpaque && grab->pixel(x, y) >> 24 == 0xffu;
        if (g.opaque) {
            EXPECT_TRUE(allOpaque) << g.name;
        }
    }

    // Drawn into a target that was not black, a grab is not known opaque.
    RefPtr<Texture2D> plain(Texture2D::createEmpty(40, 40));
    plain->fill(0xff000000u);
    r.pushTarget(*plain);
    r.drawQuad(halfQuad);
    r.popTarget();
    EXPECT_FALSE(plain->knownOpaque());

    RefPtr<Texture2D> grab(Texture2D::createEmpty(40, 40)), cutGrab(Texture2D::createEmpty(40, 40));
    const auto makeGrab = [&](Texture2D& t, const Draw& draw) {
        r.beginFrame(kSide, kSide);
        r.pushBlackTarget(t);
        draw(r);
        r.popTarget();
        r.endFrame();
    };
    makeGrab(*grab, withBlend(BlendFunc::normal()));
    makeGrab(*cutGrab, withBlend(kCut));
    RefPtr<Texture2D> backdrop(testing::quadrantTexture(kSide, kSide, kWhite, kBlue, {0, 90, 0, 255}, kRed));
    RefPtr<Texture2D> sprite(testing::quadrantTexture(12, 12, kRed, {0, 255, 0, 100}, kBlue, kWhite));
    const QuadCommand back = quadOf(backdrop.get(), Rect(0, 0, kSide, kSide), {1, 0, 0, -1, 0, kSide});
    const QuadCommand spriteAt16 = quadOf(sprite.get(), Rect(0, 0, 12, 12), {1, 0, 0, -1, 16, 28});
    const auto grabAt = [](Texture2D* t, AffineTransform toTarget) { return quadOf(t, Rect(0, 0, 40, 40), toTarget); };
    struct Case {
        const char* name;
        QuadCommand cover;
        unsigned long long hidden;
    };
    const Case cases[] = {
        {"on whole pixels", grabAt(grab.get(), {1, 0, 0, -1, 8, 48}), 12 * 12},
        {"between pixels", grabAt(grab.get(), {1, 0, 0, -1, 8.5f, 48.25f}), 12 * 12},
        {"mirrored between pixels", grabAt(grab.get(), {-1, 0, 0, -1, 48.5f, 48}), 12 * 12},
        // 50 x 50 pixels: more than half the backdrop, which is cut around it.
        {"scaled up", grabAt(grab.get(), {1.25f, 0, 0, -1.25f, 8, 58}), 12 * 12 + 50 * 50},
        {"turned", grabAt(grab.get(), {0.96f, 0.28f, 0.28f, -0.96f, 10, 45}), 0},
        {"not known opaque", grabAt(cutGrab.get(), {1, 0, 0, -1, 8, 48}), 0},
    };
    const auto frame = [&](const Case& c) {
        r.beginFrame(kSide, kSide);
        for (const QuadCommand& q : {back, spriteAt16, c.cover}) r.drawQuad(q);
        r.endFrame();
        return std::vector<std::uint32_t>(r.frame().pixels, r.frame().pixels + kSide * kSide);
    };
    for (const Case& c : cases) {
        const LeftOut run = leftOut(
            r, [&] { return frame(c); }, 1);
        EXPECT_EQ(run.differing, 0) << c.name;
        EXPECT_EQ(run.hidden, c.hidden) << c.name;
    }
}

TEST_F(SoftwareRendererTest, SavedFrameReadsBackEqual) {
    testing::ScratchDir dir("frame");
    // The translucent quadrant and the rotation give many blended colours. Blending over an opaque
    // frame leaves it opaque, so premultiplied and plain values are the same and the file can be
    // compared exactly.
    RefPtr<Texture2D> t(testing::quadrantTexture(16, 16, kRed, {0, 255, 0, 100}, kBlue, kWhite));
    Sprite* s = spriteAt(t.get(), 20, 20, {0.5f, 0.5f});
    s->setRotation(30);
    render(s);
    ASSERT_TRUE(r.saveFramePng(dir.file("frame.png")));
    const Image back = Image::fromFile(dir.file("frame.png"));
    ASSERT_EQ(back.width(), kSide);
    ASSERT_EQ(back.height(), kSide);
    const FramePixels f = r.frame();
    EXPECT_EQ(back.pixels(), std::vector<std::uint32_t>(f.pixels, f.pixels + kSide * kSide));
    // A renderer that has not drawn a frame has nothing to save and must report failure.
    EXPECT_FALSE(SoftwareRenderer().saveFramePng(dir.file("none.png")));
}

// The Director's own path: design 32 x 32 stretched onto a 64 x 64 frame.
TEST(SoftwareRendererDirector, DirectorFramesComeOutScaledToTheView) {
    Director& d = Director::instance();
    // The Director is a single shared instance, so it is reset here against state from earlier
    // tests and again at the end for later ones.
    d.reset();
    View* view = d.createView();
    view->setFrameSize(64, 64);
    // 64 / 32 gives a scale of 2 on both axes, so the 4-point sprite becomes 8 pixels wide and
    // high.
    view->setDesignResolution(32, 32, ResolutionPolicy::ExactFit);
    d.setRenderer(std::make_unique<SoftwareRenderer>());
    RefPtr<Texture2D> t(testing::solidTexture(4, 4, kRed));
    Scene* scene = Scene::create();
    Sprite* s = Sprite::createWithTexture(t.get());
    s->setAnchorPoint({0, 0});
    s->setPosition(4, 4);
    scene->addChild(s);
    d.runWithScene(scene);
    d.stepFrame(1.0 / 60);
    // The cast is unchecked; it holds because this test installed a SoftwareRenderer above.
    const FramePixels f = static_cast<SoftwareRenderer&>(d.renderer()).frame();
    ASSERT_EQ(f.width, 64);
    // Design (4..8, 4..8) is frame x 8..15, rows 48..55.
    EXPECT_TRUE(colorNear(f.at(8, 48), kRed, 0));
    EXPECT_TRUE(colorNear(f.at(15, 55), kRed, 0));
    // Column 16 and row 56 are the first ones past the sprite, so a scale or offset that is too
    // large shows here.
    EXPECT_TRUE(colorNear(f.at(16, 55), kBlack, 0));
    EXPECT_TRUE(colorNear(f.at(8, 56), kBlack, 0));
    d.reset();
}

}  // namespace
}  // namespace engine
