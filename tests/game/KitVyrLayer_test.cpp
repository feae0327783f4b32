/*
 * Tests the kit's layer in its three forms: plain, coloured over the whole window, and coloured
 * with a given size. Sizes and colours are read back from the node. Whether a layer paints is
 * decided by drawing a real frame in software and looking at one pixel. The last test covers the
 * change from outer to layer coordinates.
 */
#include <memory>

#include "KitFixture.h"
#include "engine/SoftwareRenderer.h"
#include "kit/VyrLayer.h"

using tavolin::VyrLayer;

namespace gametest {
namespace {

class VyrLayerTest : public KitTest {};

TEST_F(VyrLayerTest, LayerAddFormsAndTheirSizes) {
    VyrLayer* plain = VyrLayer::layerAdd(root);
    // The fourth number is the opacity, truncated like the sprite's: 127.9 is stored as 127.
    VyrLayer* tinted = VyrLayer::layerAdd(root, 10, 20, 30, 127.9f);
    VyrLayer* sized = VyrLayer::layerAdd(root, 0, 0, 0, 255, 200, 100);
    for (VyrLayer* layer : {plain, tinted, sized}) {
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getParent(), root);
    }
    EXPECT_EQ(plain->getContentSize(), engine::Size(768, 1024));
    EXPECT_EQ(tinted->getContentSize(), engine::Size(768, 1024));
    EXPECT_EQ(tinted->getColor(), (engine::Color3B{10, 20, 30}));
    EXPECT_EQ(tinted->getOpacity(), 127);
    EXPECT_EQ(sized->getContentSize(), engine::Size(200, 100));
    sized->applyContentSize(50, 60);
    EXPECT_EQ(sized->getContentSize(), engine::Size(50, 60));
    EXPECT_FALSE(sized->checkTouchEnabled());
    sized->applyHidden(true);
    EXPECT_TRUE(sized->checkHidden());
}

// Only the colour forms paint: a plain layer over the scene leaves it showing.
TEST_F(VyrLayerTest, APlainLayerDrawsNothing) {
    // Must be in place before the frame is drawn, and the cast below relies on the renderer being
    // of this type.
    director().setRenderer(std::make_unique<engine::SoftwareRenderer>());
    VyrLayer::layerAdd(root, 0, 0, 255, 255);
    VyrLayer::layerAdd(root);  // white and opaque, were it to paint
    frames(1);
    const engine::FramePixels frame = static_cast<engine::SoftwareRenderer&>(director().renderer()).frame();
    ASSERT_GT(frame.width, 0);
    EXPECT_EQ(frame.at(10, 10), 0xFF0000FFu);  // ARGB: opaque blue
}

TEST_F(VyrLayerTest, ConvertToNodeSpaceUndoesTheLayersPlace) {
    VyrLayer* layer = VyrLayer::layerAdd(root, 0, 0, 0, 0, 100, 100);
    layer->applyPosition(50, 60);
    // The layer's position is subtracted: 60 - 50 = 10 and 80 - 60 = 20.
    EXPECT_EQ(layer->VyrconvertToNodeSpace({60, 80}), engine::Vec2(10, 20));
}

}  // namespace
}  // namespace gametest
