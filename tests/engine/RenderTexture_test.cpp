/*
 * Drives canvases that nodes are drawn into and checks the results pixel by pixel, both in the
 * canvas texture and in the frame that later shows it. A drawing is bracketed by begin() and
 * end(): the first makes the canvas the renderer's target, drawNode() and direct renderer calls
 * then paint into it, and the second gives the target back. The tests share the Director
 * singleton, its renderer and the autorelease pool, so the fixture sets these up afresh and
 * empties them around each test. Node positions count y from the bottom, while pixel reads count
 * rows from the top, so most expected coordinates are flipped by the canvas or frame height.
 */
#include "engine/RenderTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>

#include "PixelTestSupport.h"
#include "engine/BackgroundWork.h"
#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/View.h"

namespace engine {
namespace {

using testing::colorNear;
using testing::kBlack;
using testing::kClear;
using testing::kGreen;
using testing::kRed;
using testing::LogCapture;

/// The Director drawing with the software renderer on a 64 x 64 frame that
/// shows a 64 x 64 design area.
class RenderTextureTest : public ::testing::Test {
protected:
    // The Director is one object for the whole process, so it is reset before the view and
    // renderer are installed. With frame and design both 64 x 64, one design point is exactly one
    // frame pixel.
    void SetUp() override {
        Director& d = Director::instance();
        d.reset();
        View* view = d.createView();
        view->setFrameSize(64, 64);
        view->setDesignResolution(64, 64, ResolutionPolicy::ExactFit);
        d.setRenderer(std::make_unique<SoftwareRenderer>());
        m_brush = testing::solidTexture(4, 4, kRed);
    }
    // The brush reference and the Director's own state go first; the drain then releases what the
    // create() calls left in the pool.
    void TearDown() override {
        m_brush.reset();
        Director::instance().reset();
        AutoreleasePool::drain();
    }
    // The cast holds only because SetUp() installed a SoftwareRenderer; a test that sets another
    // renderer must not call this.
    SoftwareRenderer& renderer() { return static_cast<SoftwareRenderer&>(Director::instance().renderer()); }
    // Anchored at its bottom-left corner, so the 4 x 4 brush covers x to x + 4 and y to y + 4. The
    // caller gets no reference of its own: code that needs the sprite for longer wraps it in a
    // RefPtr.
    Sprite* brushAt(float x, float y) {
        Sprite* s = Sprite::createWithTexture(m_brush.get());
        s->setAnchorPoint({0, 0});
        s->setPosition(x, y);
        return s;
    }
    /// Red pixels of the canvas.
    static int redCount(const RenderTexture& rt) {
        // Only an exact match with opaque red counts, so a blended or filtered edge pixel is left
        // out. One unscaled stamp on whole points therefore gives 4 * 4 = 16.
        int n = 0;
        for (int y = 0; y < rt.getTexture()->pixelsHigh(); ++y)
            for (int x = 0; x < rt.getTexture()->pixelsWide(); ++x) n += rt.readPixel(x, y) == kRed;
        return n;
    }

    RefPtr<Texture2D> m_brush;
};

TEST_F(RenderTextureTest, CreationChecksItsSize) {
    LogCapture log;
    // Each pair has one kind of bad side: zero in either place, negative, or one past the largest
    // side allowed.
    for (const auto& [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 5}, {RenderTexture::kMaxSide + 1, 4}})
        EXPECT_EQ(RenderTexture::create(w, h), nullptr) << w << "x" << h;
    RenderTexture* rt = RenderTexture::create(32, 16);
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->getTexture()->pixelsWide(), 32);
    EXPECT_EQ(rt->getTexture()->pixelsHigh(), 16);
    EXPECT_EQ(rt->getContentSize(), Size(32, 16));
    ASSERT_NE(rt->getSprite(), nullptr);
    // The canvas shows itself through a child sprite that uses the very texture being drawn into,
    // so new stamps need no copying to appear.
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    EXPECT_EQ(rt->getSprite()->getTexture(), rt->getTexture());
}

TEST_F(RenderTextureTest, TransparentUntilDrawnAndAfterClearing) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    EXPECT_EQ(rt->readPixel(0, 0), kClear);
    EXPECT_EQ(rt->readPixel(15, 15), kClear);
    rt->clear(0.f, 1.f, 0.f, 1.f);
    EXPECT_EQ(rt->readPixel(7, 7), kGreen);
    rt->clear(1.f, 1.f, 1.f, 0.5f);
    // Half alpha is 0.5 * 255 = 127.5, stored as 128. readPixel() gives a straight colour, so it
    // is packed again for colorNear(), and one level is allowed for rounding.
    EXPECT_TRUE(colorNear(packPremultiplied(rt->readPixel(3, 3)), {255, 255, 255, 128}, 1));
    rt->clear(2.f, -1.f, 0.f, 0.f);  // out of range: clamped, and alpha 0 means transparent
    EXPECT_EQ(rt->readPixel(3, 3), kClear);
    RenderTexture* opaque = RenderTexture::create(4, 4, PixelFormat::RGB888);
    // Alpha 0 is asked for on purpose: with RGB888 the request must not make the canvas
    // transparent.
    opaque->clear(0, 0, 1, 0);
    EXPECT_EQ(opaque->readPixel(0, 0).a, 255) << "a format without alpha stays opaque";
}

// A canvas knows what was drawn into it since it was last all one colour,
// and clearing it to that colour again writes only that part: whatever the
// kind of drawing, and wherever it lands (also half outside, or in the middle
// of begin() and end()), every pixel must read the clear colour afterwards.
TEST_F(RenderTextureTest, ClearingAfterAnyDrawingLeavesEveryPixelTheClearColour) {
    // The sides differ, so mixing up width and height would show. The direct write below addresses
    // column 33 of row 17 as kW * 17 + 33, which must stay inside the canvas if these change.
    constexpr int kW = 40, kH = 30;
    const auto stamp = [this](RenderTexture& rt, float x, float y, float rotation, float scale) {
        RefPtr<Sprite> brush(brushAt(x, y));
        brush->setRotation(rotation);
        brush->setScale(scale);
        rt.begin();
        rt.drawNode(brush.get());
        rt.end();
    };
    // A pure rotation, as 0.8 squared plus 0.6 squared is 1, followed by a shift of (20, 4). The 9
    // x 4 rectangle's corner (9, 0), for example, lands on (27.2, 9.4).
    const AffineTransform turned = AffineTransform{0.8f, 0.6f, -0.6f, 0.8f, 20.f, 4.f};
    const struct {
        const char* name;
        std::function<void(RenderTexture&)> draw;
    } draws[] = {
        {"aligned stamp", [&](RenderTexture& rt) { stamp(rt, 5, 6, 0, 1); }},
        {"turned and scaled stamp", [&](RenderTexture& rt) { stamp(rt, 20, 12, 33, 2.5f); }},
        {"stamp half outside", [&](RenderTexture& rt) { stamp(rt, -2, kH - 2, 0, 1); }},
        {"turned stamp across the corner", [&](RenderTexture& rt) { stamp(rt, kW - 3, -3, 45, 3); }},
        {"triangles",
         [&](RenderTexture& rt) {
             // Each vertex is a position in canvas pixels followed by a point in the 4 x 4 brush
             // texture. The triangle leaves much of its bounding box unpainted.
             const TexturedVertex tri[3] = {{{3, 3}, {0, 0}}, {{30, 8}, {4, 0}}, {{12, 27}, {0, 4}}};
             rt.begin();
             renderer().drawTriangles(*m_brush, tri, Color3B::white(), 255, BlendFunc::normal());
             rt.end();
         }},
        {"filled rectangles",
         [&](RenderTexture& rt) {
             rt.begin();
             renderer().fillRect(Size(6, 5), AffineTransform{1, 0, 0, 1, 30, 20}, {0, 0, 255, 255});
             renderer().fillRect(Size(9, 4), turned, {0, 255, 0, 200});
             rt.end();
         }},
        {"outlines",
         [&](RenderTexture& rt) {
             rt.begin();
             renderer().strokeRect(Rect(2, 2, 10, 7), AffineTransform{1, 0, 0, 1, 0, 0}, {255, 0, 0, 255});
             renderer().strokeRect(Rect(0, 0, 12, 6), turned, {255, 255, 0, 255});
             rt.end();
         }},
        {"cleared while drawing",
         [&](RenderTexture& rt) {
             RefPtr<Sprite> brush(brushAt(8, 8));
             rt.begin();
             rt.drawNode(brush.get());
             // This clear wipes the first stamp but must not end the drawing: the stamp at (25,
             // 15) comes after it and has to be cleared later on its own account.
             rt.clear(0, 0, 0, 0);
             brush->setPosition(25, 15);
             rt.drawNode(brush.get());
             rt.end();
         }},
        {"pixels written directly", [](RenderTexture& rt) { rt.getTexture()->mutableData()[kW * 17 + 33] = 0xff112233u; }},
    };
    // Despite its name this returns how many pixels differ from the wanted packed value, so 0
    // means that all of them match.
    const auto everyPixelIs = [&](const RenderTexture& rt, std::uint32_t want) {
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) wrong += rt.getTexture()->pixel(x, y) != want;
        return wrong;
    };
    // Packed as alpha, red, green, blue from the top byte down, which makes opaque blue
    // 0xff0000ff, the value clear(0, 0, 1, 1) must leave.
    const std::uint32_t blue = packPremultiplied({0, 0, 255, 255});
    for (const auto& d : draws) {
        RefPtr<RenderTexture> rt(RenderTexture::create(kW, kH));
        d.draw(*rt);
        EXPECT_GT(everyPixelIs(*rt, 0u), 0) << d.name << ": drew nothing, so proves nothing";
        rt->clear(0, 0, 0, 0);
        EXPECT_EQ(everyPixelIs(*rt, 0u), 0) << d.name;
        // Cleared to another colour, drawn over, and back to that colour.
        rt->clear(0, 0, 1, 1);
        // The clear colour is now blue, so the next clear repeats the current colour and may
        // restrict itself to what this draw touched.
        d.draw(*rt);
        rt->clear(0, 0, 1, 1);
        EXPECT_EQ(everyPixelIs(*rt, blue), 0) << d.name;
        // Here the colour changes from blue to transparent, so clearing only the drawn part would
        // leave blue everywhere else.
        d.draw(*rt);
        rt->clear(0, 0, 0, 0);
        EXPECT_EQ(everyPixelIs(*rt, 0u), 0) << d.name;
        // A second stroke after a clear is drawn as the first was.
        RefPtr<RenderTexture> fresh(RenderTexture::create(kW, kH));
        d.draw(*fresh);
        d.draw(*rt);
        // Both canvases were fully transparent before the draw, so even translucent shapes must
        // blend to identical bytes. The size is four bytes for each of the 40 * 30 pixels.
        EXPECT_EQ(std::memcmp(rt->getTexture()->data(), fresh->getTexture()->data(), kW * kH * 4), 0) << d.name;
    }
}

// The canvas pattern of the combing scenes: stamp a brush from a touch
// handler (no frame running), see it stay until the canvas is cleared.
TEST_F(RenderTextureTest, StampsAccumulateUntilClearedEvenOutsideAFrame) {
    RefPtr<RenderTexture> rt(RenderTexture::create(32, 32));
    RefPtr<Sprite> brush(brushAt(0, 0));  // the scene would hold both
    rt->begin();
    EXPECT_TRUE(rt->isDrawing());
    // Drawing is redirected although no frame has been begun: the renderer reports the canvas's
    // size, not the frame's.
    EXPECT_EQ(renderer().targetSize(), Size(32, 32));
    brush->setPosition(2, 3);
    rt->drawNode(brush.get());
    rt->end();
    EXPECT_FALSE(rt->isDrawing());
    EXPECT_EQ(renderer().targetDepth(), 0u);
    // Points from the bottom-left: brush (2..6, 3..7) is texture rows 25..28.
    EXPECT_EQ(rt->readPixel(2, 28), kRed);
    // The two red reads are opposite corners of the stamp, and the two clear ones lie one column
    // right of it and one row below it. Row 28 comes from 32 - 3 - 1, row 25 from 32 - 7.
    EXPECT_EQ(rt->readPixel(5, 25), kRed);
    EXPECT_EQ(rt->readPixel(6, 28), kClear);
    EXPECT_EQ(rt->readPixel(2, 29), kClear);
    EXPECT_EQ(redCount(*rt), 16);

    Director::instance().stepFrame(1.0 / 60);  // a frame in between changes nothing
    rt->begin();
    // At (20, 20) the second stamp shares no pixel with the first, so the counts add up to 16 + 16
    // = 32.
    brush->setPosition(20, 20);
    rt->drawNode(brush.get());
    rt->end();
    EXPECT_EQ(redCount(*rt), 32) << "the first stamp is still there";

    // Nothing is drawn between the two calls, so the clear alone has to remove both stamps.
    rt->beginWithClear(0, 0, 0, 0);
    rt->end();
    EXPECT_EQ(redCount(*rt), 0);
}

TEST_F(RenderTextureTest, ParentsTransformsDoNotApplyInsideTheCanvas) {
    Node* parent = Node::create();
    parent->setPosition(10, 10);
    parent->setScale(3);
    // If the parent's transform applied, the brush would start at (10 + 3 * 2, 10 + 3 * 3) = (16,
    // 19) and cover 12 x 12 = 144 pixels.
    Sprite* brush = brushAt(2, 3);
    parent->addChild(brush);
    RenderTexture* rt = RenderTexture::create(32, 32);
    rt->begin();
    rt->drawNode(brush);
    rt->end();
    EXPECT_EQ(rt->readPixel(2, 28), kRed);
    EXPECT_EQ(redCount(*rt), 16) << "unscaled, at its own position";

    // The node's own transform does apply.
    brush->setScale(2);
    // Clearing first makes the count that of this stamp alone: at scale 2 it covers 8 x 8 = 64
    // pixels.
    rt->beginWithClear(0, 0, 0, 0);
    rt->drawNode(brush);
    rt->end();
    EXPECT_EQ(redCount(*rt), 64);
}

TEST_F(RenderTextureTest, MisuseIsHarmless) {
    LogCapture log;
    RenderTexture* rt = RenderTexture::create(8, 8);
    rt->end();  // never begun
    rt->drawNode(brushAt(0, 0));  // not drawing
    rt->drawNode(nullptr);
    rt->begin();
    // The repeated begin() must not push a second target, or the single end() below would leave
    // the renderer still pointing at the canvas.
    rt->begin();  // twice
    EXPECT_EQ(renderer().targetDepth(), 1u);
    rt->end();
    EXPECT_EQ(renderer().targetDepth(), 0u);
    EXPECT_EQ(redCount(*rt), 0);
    {
        RefPtr<RenderTexture> dropped(RenderTexture::create(8, 8));
        // The scope closes without end(). The pool still holds the canvas at that point, so it is
        // the drain below that destroys it and must bring the target depth back to 0.
        dropped->begin();
    }
    AutoreleasePool::drain();
    EXPECT_EQ(renderer().targetDepth(), 0u) << "a canvas destroyed while drawing gives its target back";
    EXPECT_GE(log.lines().size(), 2u);
}

TEST_F(RenderTextureTest, ItsSpriteShowsTheCanvasUprightWhereTheNodeIs) {
    RenderTexture* rt = RenderTexture::create(16, 16);
    rt->begin();
    // In a 16-high canvas, y 12 to 16 is the top four rows of the texture.
    rt->drawNode(brushAt(0, 12));  // canvas top-left corner
    rt->end();
    rt->setPosition(40, 40);  // centred there: canvas covers design (32..48, 32..48)
    Scene* scene = Scene::create();
    scene->addChild(rt);
    Director::instance().runWithScene(scene);
    Director::instance().stepFrame(1.0 / 60);
    const FramePixels f = renderer().frame();
    // Design (32..36, 44..48) is frame x 32..35, rows 16..19.
    EXPECT_TRUE(colorNear(f.at(32, 16), kRed, 0));
    EXPECT_TRUE(colorNear(f.at(35, 19), kRed, 0));
    // A canvas shown upside down would put the stamp at design y 32 to 36, which is frame rows 28
    // to 31, and this pixel would be red.
    EXPECT_TRUE(colorNear(f.at(32, 28), kBlack, 0)) << "not at the bottom: the picture is upright";
    EXPECT_TRUE(colorNear(f.at(36, 16), kBlack, 0));
}

TEST_F(RenderTextureTest, TintedCanvasSpriteFollowsNewStamps) {
    RenderTexture* rt = RenderTexture::create(80, 80);  // big enough for the cached tint path
    rt->clear(1, 1, 1, 1);
    rt->getSprite()->setColor({0, 255, 0});
    // Centred at (40, 40), the 80 x 80 canvas has its bottom-left corner on the frame's, and its
    // right and top edges reach past the frame.
    rt->setPosition(40, 40);
    Scene* scene = Scene::create();
    scene->addChild(rt);
    Director::instance().runWithScene(scene);
    Director::instance().stepFrame(1.0 / 60);
    // This first frame makes the tinted copy that the later stamp must invalidate. Row 61 is the
    // third from the bottom, so (2, 61) lies inside the stamp drawn next at the corner.
    EXPECT_TRUE(colorNear(renderer().frame().at(2, 61), kGreen, 0));
    rt->begin();
    rt->drawNode(brushAt(0, 0));
    rt->end();
    Director::instance().stepFrame(1.0 / 60);
    EXPECT_TRUE(colorNear(renderer().frame().at(2, 61), kBlack, 0)) << "red tinted green is black: no stale copy";
}

// Where pictures are not decoded ahead (the headless runner), a canvas drawn
// in a touch (the share) hands the pictures it shows to the workers before
// drawing, and draws them exactly; a hidden one stays only sized.
TEST_F(RenderTextureTest, PicturesNotDecodedAheadAreDrawnExactlyAndHiddenOnesStayUndecoded) {
    testing::ScratchDir dir("canvas-ahead");
    // The pictures are 4 wide and placed 8 apart, so none overlap and each can be checked by one
    // pixel in its middle, at x + 2.
    const struct {
        const char* file;
        Color4B colour;
        float x;
        bool hidden;
    } pictures[] = {{"red.png", kRed, 0, false},
                    {"green.png", kGreen, 8, false},
                    {"half.png", {0, 0, 255, 128}, 16, false},
                    {"hidden.png", kRed, 24, true}};
    // This is a global setting that affects textures as they are created, so it is switched before
    // the pictures are loaded and put back after the drawing.
    Texture2D::setDecodeAhead(false);
    Node* tree = Node::create();
    // Kept in the same order as the pictures table, so that after the drawing index i still finds
    // the texture of picture i.
    std::vector<RefPtr<Texture2D>> textures;
    for (const auto& p : pictures) {
        ASSERT_TRUE(Image(4, 4, std::vector<std::uint32_t>(16, packPremultiplied(p.colour))).savePng(dir.file(p.file)));
        textures.emplace_back(Texture2D::createWithFile(dir.file(p.file)));
        ASSERT_TRUE(textures.back());
        ASSERT_FALSE(textures.back()->isDecoded()) << p.file;
        Sprite* s = Sprite::createWithTexture(textures.back().get());
        s->setAnchorPoint({0, 0});
        s->setPosition(p.x, 0);
        s->setVisible(!p.hidden);
        tree->addChild(s);
    }
    RenderTexture* rt = RenderTexture::create(32, 4);
    rt->begin();
    rt->drawNode(tree);
    rt->end();
    // Work handed to the workers is finished here, before the loop below asks which pictures were
    // decoded.
    BackgroundWork::drain();
    Texture2D::setDecodeAhead(true);
    for (std::size_t i = 0; i < std::size(pictures); ++i) {
        const auto& p = pictures[i];
        // The hidden picture leaves its place transparent. The half-transparent blue one is drawn
        // over nothing, so it keeps its alpha of 128.
        const Color4B expected = p.hidden ? kClear : p.colour;
        EXPECT_TRUE(colorNear(rt->getTexture()->pixel(int(p.x) + 2, 2), expected, 1)) << p.file;
        EXPECT_EQ(textures[i]->isDecoded(), !p.hidden) << p.file;
    }
}

TEST_F(RenderTextureTest, SavesAPngWithAlphaThatReadsBackEqual) {
    testing::ScratchDir dir("canvas");
    FileSystem::setWritablePath(dir.path());
    RenderTexture* rt = RenderTexture::create(24, 12);
    rt->clear(0.2f, 0.4f, 0.6f, 0.5f);
    rt->begin();
    rt->drawNode(brushAt(3, 3));
    rt->end();
    ASSERT_TRUE(rt->saveToFile("Image_Save.png"));
    EXPECT_EQ(RenderTexture::savePathFor("Image_Save.png"), dir.file("Image_Save.png"));
    const Image back = Image::fromFile(dir.file("Image_Save.png"));
    // The file is compared with the canvas's own image, so stamp, translucent background and alpha
    // must all survive the round trip unchanged.
    EXPECT_EQ(back.pixels(), rt->newImage().pixels());
    EXPECT_EQ(back.pixel(0, 0) >> 24, 128u) << "alpha kept";

    // An opaque canvas keeps its alpha channel in the file too (8-bit RGBA).
    rt->clear(0.f, 0.f, 1.f, 1.f);
    ASSERT_TRUE(rt->saveToFile("Image_Save.png"));
    {
        std::ifstream in(dir.file("Image_Save.png"), std::ios::binary);
        // In a PNG the 8-byte signature, the 4-byte chunk length and the 4-byte chunk type come
        // first, then width and height at offsets 16 and 20. Bit depth is thus byte 24 and colour
        // type byte 25, where 6 means colour with alpha.
        char header[26] = {};
        in.read(header, sizeof header);
        EXPECT_EQ(int(header[24]), 8) << "bit depth";
        EXPECT_EQ(int(header[25]), 6) << "colour type";
    }
    // Pixel (5, 5) was inside the red stamp in the earlier save, so reading blue also shows that
    // the file was overwritten.
    EXPECT_EQ(Image::fromFile(dir.file("Image_Save.png")).pixel(5, 5), 0xff0000ffu);

    ASSERT_TRUE(rt->saveToFile(dir.file("absolute.png")));
    EXPECT_TRUE(std::filesystem::exists(dir.file("absolute.png")));
    LogCapture log;
    EXPECT_FALSE(rt->saveToFile(""));
    // The parent of this path is a regular file, so nothing can be created below it. Like the
    // empty name, it must return false and leave a log line.
    EXPECT_FALSE(rt->saveToFile(dir.file("absolute.png") + "/under-a-file.png"));
    EXPECT_GE(log.lines().size(), 2u);
}

}  // namespace
}  // namespace engine
