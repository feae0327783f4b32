// The grid a node can be drawn through: a flat grid shows the node as it is,
// depth is shown as nearness, and bad sizes are refused or clamped.

#include "engine/NodeGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "EngineFixture.h"
#include "PixelTestSupport.h"
#include "engine/Layer.h"
#include "engine/SoftwareRenderer.h"
#include "engine/View.h"

namespace {

using engine::NodeGrid;
using engine::Vec3;

// The fixture supplies the director, the running scene and the captured log that these tests use.
class NodeGridTest : public enginetest::EngineTest {};

TEST_F(NodeGridTest, AFlatGridDrawsTheNodeAsItIs) {
    director().getView()->setFrameSize(192, 256);
    // The casts to SoftwareRenderer below rely on this line; that renderer is the one whose
    // finished frame can be read back as pixels.
    director().setRenderer(std::make_unique<engine::SoftwareRenderer>());
    engine::Scene* scene = runScene();
    auto* layer = engine::LayerColor::create(engine::Color4B{10, 120, 220, 255}, 400, 300);
    layer->setPosition(100, 200);
    layer->setRotation(20);  // the grab follows the node's own transform
    auto* inner = engine::LayerColor::create(engine::Color4B{250, 250, 0, 255}, 100, 100);
    inner->setPosition(50, 50);
    layer->addChild(inner);
    scene->addChild(layer);
    frames(1);
    const engine::FramePixels plain = static_cast<engine::SoftwareRenderer&>(director().renderer()).frame();
    // FramePixels refers to its pixels by pointer, so the ungridded picture is copied before more
    // frames are drawn.
    const std::vector<std::uint32_t> expected(plain.pixels, plain.pixels + 192 * 256);

    for (auto shape : {NodeGrid::Shape::Mesh, NodeGrid::Shape::Tiles}) {
        // The grid covers the layer's whole content size: 400 x 300 in 8 x 6 cells makes each cell
        // 50 x 50.
        layer->setGrid(NodeGrid::create(shape, 8, 6, layer->getContentSize()));
        frames(1);
        const engine::FramePixels f = static_cast<engine::SoftwareRenderer&>(director().renderer()).frame();
        int off = 0;
        // Counts pixels that differ by more than the tolerance of 40. The limit below is 49152 /
        // 100 = 491 pixels in integer division.
        for (int i = 0; i < 192 * 256; ++i)
            off += !engine::testing::colorNear(f.pixels[i], engine::unpackPremultiplied(expected[i]), 40);
        // Resampling may soften the turned edges, nothing more.
        EXPECT_LT(off, 192 * 256 / 100) << (shape == NodeGrid::Shape::Mesh ? "mesh" : "tiles");
        // Takes the grid off so that the next shape starts from the bare layer.
        layer->setGrid(nullptr);
    }
}

TEST_F(NodeGridTest, DepthShowsAsNearness) {
    NodeGrid* g = NodeGrid::create(NodeGrid::Shape::Mesh, 4, 4, {400, 200});
    ASSERT_NE(g, nullptr);
    // At depth 0 the projection changes nothing. The point lies 100 right of and 50 above the
    // centre, so a positive z must raise both coordinates.
    const engine::Vec2 flat = g->project({300, 150, 0});
    EXPECT_FLOAT_EQ(flat.x, 300);
    EXPECT_FLOAT_EQ(flat.y, 150);
    const engine::Vec2 near = g->project({300, 150, 100});
    EXPECT_GT(near.x, 300);  // away from the centre (200, 100)
    EXPECT_GT(near.y, 150);
    const engine::Vec2 far = g->project({300, 150, -100});
    EXPECT_LT(far.x, 300);
    // A depth this large must still give finite coordinates, whatever the projection divides by.
    const engine::Vec2 atEye = g->project({300, 150, 1e9f});
    EXPECT_TRUE(std::isfinite(atEye.x) && std::isfinite(atEye.y));
}

TEST_F(NodeGridTest, MovedVerticesAndTilesGoBackOnReset) {
    NodeGrid* mesh = NodeGrid::create(NodeGrid::Shape::Mesh, 3, 2, {300, 200});
    NodeGrid* tiles = NodeGrid::create(NodeGrid::Shape::Tiles, 3, 2, {300, 200});
    // Three by two cells have 4 x 3 vertices, so the last vertex is (3, 2), while the last tile is
    // (2, 1). Both end at the far corner of the area.
    EXPECT_EQ(mesh->originalVertex(3, 2), (Vec3{300, 200, 0}));
    EXPECT_EQ(tiles->originalTile(2, 1).tr, (Vec3{300, 200, 0}));
    mesh->setVertex(1, 1, {1, 2, 3});
    tiles->setTile(0, 0, {});
    EXPECT_FALSE(mesh->isFlat());
    EXPECT_FALSE(tiles->isFlat());
    // Indices past the ends are clamped, never out of bounds.
    EXPECT_EQ(mesh->vertex(99, -4), mesh->originalVertex(3, 0));
    mesh->resetToOriginal();
    tiles->resetToOriginal();
    EXPECT_TRUE(mesh->isFlat());
    EXPECT_TRUE(tiles->isFlat());
}

TEST_F(NodeGridTest, EmptyOrBrokenAreasMakeNoGrid) {
    // NaN compares false with everything, so a plain "width <= 0" check would let it through;
    // infinity passes such a check too.
    for (engine::Size s : {engine::Size(0, 10), engine::Size(10, -1), engine::Size(NAN, 5), engine::Size(INFINITY, 5)})
        EXPECT_EQ(NodeGrid::create(NodeGrid::Shape::Mesh, 2, 2, s), nullptr);
    EXPECT_TRUE(logged("empty area"));
}

}  // namespace
