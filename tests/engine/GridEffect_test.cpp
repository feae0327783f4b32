// Grid effects: each one changes how its node looks while it runs and leaves
// the node drawn exactly as before once it ends, is stopped, or its node goes.

#include "engine/GridEffect.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "EngineFixture.h"
#include "PixelTestSupport.h"
#include "engine/Actions.h"
#include "engine/Layer.h"
#include "engine/SoftwareRenderer.h"
#include "engine/View.h"

namespace {

using engine::Color4B;
using engine::GridEffect;
using engine::GridEffectDef;
using engine::GridEffectKind;

// The small frame keeps each snapshot to 96 * 128 = 12288 pixels, so comparing whole pictures
// stays cheap.
constexpr int kFrameW = 96;
constexpr int kFrameH = 128;

// Puts a still picture on screen through a renderer whose pixels can be read back. The tests take
// a snapshot before an effect, step fixed frames and compare later snapshots with the first for
// exact equality.
class GridEffectTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        // The base fixture goes first because it resets the Director and creates the view that
        // getView() returns on the next line.
        EngineTest::SetUp();
        director().getView()->setFrameSize(kFrameW, kFrameH);
        // snapshot() casts the Director's renderer to this type, so a test that installs another
        // renderer must not call it.
        director().setRenderer(std::make_unique<engine::SoftwareRenderer>());
        engine::Scene* scene = runScene();
        // A picture with edges everywhere, so any movement of the grid shows.
        canvas = engine::LayerColor::create(Color4B{200, 40, 40, 255});
        scene->addChild(canvas);
        // The blocks climb diagonally from (30, 60) to (630, 860). Each is 110 wide in steps of
        // 120, which leaves 10 points of red between neighbouring columns.
        for (int i = 0; i < 6; ++i) {
            auto* block = engine::LayerColor::create(Color4B{255, 255, 255, 255}, 110, 110);
            block->setPosition(30.f + 120.f * i, 60.f + 160.f * i);
            canvas->addChild(block);
        }
        // The bar spans heights 930 to 1020 and so meets the last block, which reaches 970.
        auto* bar = engine::LayerColor::create(Color4B{0, 200, 0, 255}, 768, 90);
        bar->setPosition(0, 930);
        canvas->addChild(bar);
        // One frame has to be drawn here, or the first snapshot of a test would have no picture of
        // the scene to read.
        frames(1);
    }

    // Copies the last drawn frame into a vector, so later frames cannot change a picture that was
    // already taken. It reads width * height pixels in one run, which relies on rows following
    // each other without padding.
    [[nodiscard]] std::vector<std::uint32_t> snapshot() {
        const engine::FramePixels f = static_cast<engine::SoftwareRenderer&>(director().renderer()).frame();
        return {f.pixels, f.pixels + static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)};
    }

    // The parent of all the blocks and the bar, so an effect run on it takes in the whole picture.
    engine::LayerColor* canvas = nullptr;
};

// --- every kind --------------------------------------------------------------------

class EveryEffect : public GridEffectTest, public ::testing::WithParamInterface<int> {};

// With a duration of 1 s and steps of 1/60 s, 30 frames reach 0.5 s and 60 reach the end. The
// halfway check matters as much as the last one, since an effect that did nothing would pass the
// restore check.
TEST_P(EveryEffect, ChangesTheNodeHalfwayAndRestoresItExactly) {
    const auto kind = static_cast<GridEffectKind>(GetParam());
    const auto before = snapshot();
    GridEffectDef def = engine::defaultGridEffectDef(kind);
    def.duration = 1.f;
    canvas->runAction(GridEffect::create(def));
    frames(30);
    // Fatal, because the picture comparison below means little if no grid was ever attached.
    ASSERT_NE(canvas->getGrid(), nullptr);
    EXPECT_NE(snapshot(), before) << engine::gridEffectName(kind) << " looks the same halfway";
    frames(30);
    EXPECT_EQ(canvas->getGrid(), nullptr);
    EXPECT_EQ(canvas->numberOfRunningActions(), 0u);
    EXPECT_EQ(snapshot(), before) << engine::gridEffectName(kind) << " left the node changed";
}

// Range() leaves out its upper end, so the kinds run from 0 to kGridEffectKindCount - 1. They must
// be numbered without gaps for the cast in the test to hold.
INSTANTIATE_TEST_SUITE_P(AllKinds, EveryEffect, ::testing::Range(0, engine::kGridEffectKindCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The effect's name becomes part of the test name, so it has to be
                             // unique and made of characters GoogleTest accepts there.
                             return std::string(engine::gridEffectName(static_cast<GridEffectKind>(info.param)));
                         });

// --- endings -----------------------------------------------------------------------------

TEST_F(GridEffectTest, StoppedMidwayTheNodeDrawsAsBeforeAtOnce) {
    const auto before = snapshot();
    engine::Action* a = canvas->runAction(GridEffect::create(engine::defaultGridEffectDef(GridEffectKind::Twirl)));
    frames(20);
    ASSERT_NE(snapshot(), before);
    canvas->stopAction(a);
    // snapshot() reads what was last drawn, so a frame must pass before the stopped effect can be
    // gone from the picture.
    frames(1);
    EXPECT_EQ(canvas->getGrid(), nullptr);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(GridEffectTest, ANodeRemovedWhileItsEffectRunsLetsGoOfTheGrid) {
    auto* sprite = engine::LayerColor::create(Color4B{0, 0, 255, 255}, 200, 100);
    canvas->addChild(sprite);
    sprite->runAction(GridEffect::create(engine::defaultGridEffectDef(GridEffectKind::ShuffleTiles)));
    frames(10);
    ASSERT_NE(sprite->getGrid(), nullptr);
    // Leaving the parent may drop the last reference, so the test holds its own while it still
    // asks the sprite for its grid.
    sprite->retain();
    sprite->removeFromParent();  // cleanup stops the effect
    EXPECT_EQ(sprite->getGrid(), nullptr);
    sprite->release();
    // Steps the scene once more, to show that nothing left running still reaches for the removed
    // node.
    frames(1);
}

// The first effect ends at frame 30. The second starts at frame 10 and ends at frame 70, so their
// runs overlap for 20 frames.
TEST_F(GridEffectTest, ASecondEffectTakesOverAndTheFirstEndingLeavesItAlone) {
    const auto before = snapshot();
    GridEffectDef first = engine::defaultGridEffectDef(GridEffectKind::Waves);
    first.duration = 0.5f;
    GridEffectDef second = engine::defaultGridEffectDef(GridEffectKind::Liquid);
    second.duration = 1.f;
    canvas->runAction(GridEffect::create(first));
    frames(10);
    // The pointer is kept so that the node's grid can be matched with this effect's own, which
    // tells the two effects apart.
    auto* b = GridEffect::create(second);
    canvas->runAction(b);
    frames(25);  // the first has ended
    // This is frame 35, where the second effect is 25 frames into its 60. Had the first one
    // cleared the node's grid on ending, the two pointers would differ.
    EXPECT_EQ(canvas->getGrid(), b->getGrid());
    // Frame 75 lies past the end of both effects.
    frames(40);
    EXPECT_EQ(canvas->getGrid(), nullptr);
    EXPECT_EQ(snapshot(), before);
}

// The effect fills the first 30 frames and the delay the next 60, so frame 20 falls inside the
// effect and frame 40 inside the delay.
TEST_F(GridEffectTest, AsAPartOfASequenceItComesOffWhenItsPartEnds) {
    const auto before = snapshot();
    GridEffectDef def = engine::defaultGridEffectDef(GridEffectKind::FadeOutUpTiles);
    def.duration = 0.5f;
    canvas->runAction(engine::Sequence::create({GridEffect::create(def), engine::DelayTime::create(1.f)}));
    frames(20);
    EXPECT_NE(snapshot(), before);
    frames(20);  // the tiles have all gone, the delay runs on
    // The sequence must still be running here, otherwise the missing grid could be put down to the
    // whole action ending.
    ASSERT_EQ(canvas->numberOfRunningActions(), 1u);
    EXPECT_EQ(canvas->getGrid(), nullptr);
    EXPECT_EQ(snapshot(), before);
}

// --- randomness and grids -----------------------------------------------------------------

TEST_F(GridEffectTest, TheSameSeedShakesTheSameWay) {
    std::vector<std::vector<std::uint32_t>> shots;
    // The repeated 7 gives two runs that must match, and 8 gives one that must differ, so a seed
    // that was ignored would be noticed.
    for (std::uint32_t seed : {7u, 7u, 8u}) {
        GridEffectDef def = engine::defaultGridEffectDef(GridEffectKind::ShakyTiles3D);
        def.seed = seed;
        canvas->runAction(GridEffect::create(def));
        frames(12);
        shots.push_back(snapshot());
        // Takes the effect off after 12 frames, so each seed starts on a canvas with no action
        // left from the one before.
        canvas->stopAllActions();
    }
    EXPECT_EQ(shots[0], shots[1]);
    EXPECT_NE(shots[0], shots[2]);
}

// Columns are pulled up from 0 to 1 and rows down from 100000 to kMaxSide. The effect still runs
// with the corrected sides.
TEST_F(GridEffectTest, GridSidesOutOfRangeAreClampedAndLogged) {
    GridEffectDef def = engine::defaultGridEffectDef(GridEffectKind::Waves3D);
    def.columns = 0;
    def.rows = 100000;
    auto* e = GridEffect::create(def);
    canvas->runAction(e);
    ASSERT_NE(e->getGrid(), nullptr);
    EXPECT_EQ(e->getGrid()->getColumns(), 1);
    EXPECT_EQ(e->getGrid()->getRows(), engine::NodeGrid::kMaxSide);
    EXPECT_TRUE(logged("out of range"));
    // 70 frames are about 1.17 s, which has to cover the default duration, as this test leaves it
    // unset.
    frames(70);
    EXPECT_EQ(canvas->getGrid(), nullptr);
}

// The areas are read straight after runAction(), with no frame in between, so the grid must have
// its size as soon as the effect starts.
TEST_F(GridEffectTest, TheGridSpansTheContentOrTheWindowWithoutOne) {
    auto* small = engine::LayerColor::create(Color4B{0, 0, 255, 255}, 120, 80);
    auto* bare = engine::Node::create();
    canvas->addChild(small);
    canvas->addChild(bare);
    auto* a = GridEffect::create(engine::defaultGridEffectDef(GridEffectKind::Lens3D));
    auto* b = GridEffect::create(engine::defaultGridEffectDef(GridEffectKind::Lens3D));
    small->runAction(a);
    bare->runAction(b);
    EXPECT_EQ(a->getGrid()->getArea(), engine::Size(120, 80));
    EXPECT_EQ(b->getGrid()->getArea(), director().getWinSize());
}

// The reference picture is taken once and compared after each duration, so anything one run left
// behind would also fail the next.
TEST_F(GridEffectTest, ZeroAndBrokenDurationsEndOnTheFirstStep) {
    const auto before = snapshot();
    for (float d : {0.f, -1.f, std::numeric_limits<float>::infinity()}) {
        GridEffectDef def = engine::defaultGridEffectDef(GridEffectKind::SplitRows);
        def.duration = d;
        canvas->runAction(GridEffect::create(def));
        frames(1);
        EXPECT_EQ(canvas->getGrid(), nullptr) << d;
        EXPECT_EQ(snapshot(), before) << d;
    }
}

}  // namespace
