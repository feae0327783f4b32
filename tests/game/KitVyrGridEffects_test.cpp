// The grid-effect factories: each passes its arguments, in its own order,
// to the engine effect of its kind, and the effect runs and comes off.

#include <functional>

#include "KitFixture.h"
#include "kit/VyrGridEffects.h"

using namespace tavolin;  // the kit under test

namespace gametest {
namespace {

using engine::GridEffect;
using engine::GridEffectDef;
using engine::GridEffectKind;

// One row of the table below: a factory call with fixed arguments, and what the definition inside
// the resulting effect must hold. The test body is the same for every row, so another effect needs
// only another row.
struct FactoryCase {
    // Becomes the last part of the generated test's name, so it must be unique in the table and
    // use only letters, digits or underscores.
    const char* name;
    // Held as a function so that the effect is created inside the running test, after the fixture
    // is set up, and not while the table is being initialized.
    std::function<GridEffect*()> make;
    GridEffectKind kind;
    // Looks only at the fields the factory takes as arguments; others in the shared definition go
    // unchecked.
    std::function<void(const GridEffectDef&)> check;
};

/// Duration and grid as given.
void grid(const GridEffectDef& d, float duration, int cols, int rows) {
    // The grid is always given as columns, then rows. Effects without a grid argument expect fixed
    // sizes: the flips 1 x 1, SplitRows with 5 one column by five rows, and SplitCols with 5 the
    // reverse.
    EXPECT_FLOAT_EQ(d.duration, duration);
    EXPECT_EQ(d.columns, cols);
    EXPECT_EQ(d.rows, rows);
}

// Neighbouring arguments of the same type differ, so a swap inside a factory fails: 8 columns
// against 6 rows, and a centre of x 100 against y 200. Keep this in mind when adding rows.
const FactoryCase kCases[] = {
    {"Shaky3D", [] { return VyrShaky3D::applyShaky3D(2.f, 8, 6, 4, true); }, GridEffectKind::Shaky3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.range, 4);
         EXPECT_TRUE(d.depth);
     }},
    {"Waves3D", [] { return VyrWaves3D::applyWaves3D(2.f, 8, 6, 3, 12.f); }, GridEffectKind::Waves3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
     }},
    {"FlipX3D", [] { return VyrFlipX3D::applyFlipX3D(1.5f); }, GridEffectKind::FlipX3D,
     [](const GridEffectDef& d) { grid(d, 1.5f, 1, 1); }},
    {"FlipY3D", [] { return VyrFlipY3D::applyFlipY3D(1.5f); }, GridEffectKind::FlipY3D,
     [](const GridEffectDef& d) { grid(d, 1.5f, 1, 1); }},
    {"Ripple3D", [] { return VyrRipple3D::applyRipple3D(2.f, 8, 6, 100.f, 200.f, 50.f, 3, 12.f); },
     GridEffectKind::Ripple3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         // Two separate floats go in and one point comes out, x first; the radius follows as its
         // own field.
         EXPECT_EQ(d.centre, engine::Vec2(100.f, 200.f));
         EXPECT_FLOAT_EQ(d.radius, 50.f);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
     }},
    {"Liquid", [] { return VyrLiquid::applyLiquid(2.f, 8, 6, 3, 12.f); }, GridEffectKind::Liquid,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
     }},
    {"Waves", [] { return VyrWaves::applyWaves(2.f, 8, 6, 3, 12.f, false, true); }, GridEffectKind::Waves,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
         // One flag is false and the other true, so exchanged directions would fail here.
         EXPECT_FALSE(d.horizontal);
         EXPECT_TRUE(d.vertical);
     }},
    {"Twirl", [] { return VyrTwirl::applyTwirl(2.f, 8, 6, 100.f, 200.f, 2, 45.f); }, GridEffectKind::Twirl,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.centre, engine::Vec2(100.f, 200.f));
         // The twirl count and its strength of 45 travel in the same waves and amplitude fields
         // that the wave effects use.
         EXPECT_EQ(d.waves, 2);
         EXPECT_FLOAT_EQ(d.amplitude, 45.f);
     }},
    {"ShakyTiles3D", [] { return VyrShakyTiles3D::applyShakyTiles3D(2.f, 8, 6, 4, true); },
     GridEffectKind::ShakyTiles3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.range, 4);
         EXPECT_TRUE(d.depth);
     }},
    {"ShatteredTiles3D", [] { return VyrShatteredTiles3D::applyShatteredTiles3D(2.f, 8, 6, 9, false); },
     GridEffectKind::ShatteredTiles3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.range, 9);
         EXPECT_FALSE(d.depth);
     }},
    {"ShuffleTiles", [] { return VyrShuffleTiles::applyShuffleTiles(2.f, 8, 6, 77u); }, GridEffectKind::ShuffleTiles,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         // The seed is compared as passed on; the tile order that follows from it is not looked
         // at.
         EXPECT_EQ(d.seed, 77u);
     }},
    {"FadeOutTRTiles", [] { return VyrFadeOutTRTiles::applyFadeOutTRTiles(2.f, 8, 6); }, GridEffectKind::FadeOutTRTiles,
     [](const GridEffectDef& d) { grid(d, 2.f, 8, 6); }},
    {"FadeOutBLTiles", [] { return VyrFadeOutBLTiles::applyFadeOutBLTiles(2.f, 8, 6); }, GridEffectKind::FadeOutBLTiles,
     [](const GridEffectDef& d) { grid(d, 2.f, 8, 6); }},
    {"FadeOutUpTiles", [] { return VyrFadeOutUpTiles::applyFadeOutUpTiles(2.f, 8, 6); }, GridEffectKind::FadeOutUpTiles,
     [](const GridEffectDef& d) { grid(d, 2.f, 8, 6); }},
    {"FadeOutDownTiles", [] { return VyrFadeOutDownTiles::applyFadeOutDownTiles(2.f, 8, 6); },
     GridEffectKind::FadeOutDownTiles, [](const GridEffectDef& d) { grid(d, 2.f, 8, 6); }},
    {"TurnOffTiles", [] { return VyrTurnOffTiles::applyTurnOffTiles(2.f, 8, 6); }, GridEffectKind::TurnOffTiles,
     [](const GridEffectDef& d) { grid(d, 2.f, 8, 6); }},
    {"TurnOffTilesSeeded", [] { return VyrTurnOffTiles::applyTurnOffTiles(2.f, 8, 6, 5u); },
     GridEffectKind::TurnOffTiles,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         // This is the form with a fourth argument. The row before it uses the form without a seed
         // and leaves that field unchecked.
         EXPECT_EQ(d.seed, 5u);
     }},
    {"WavesTiles3D", [] { return VyrWavesTiles3D::applyWavesTiles3D(2.f, 8, 6, 3, 12.f); },
     GridEffectKind::WavesTiles3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
     }},
    {"JumpTiles3D", [] { return VyrJumpTiles3D::applyJumpTiles3D(2.f, 8, 6, 3, 12.f); }, GridEffectKind::JumpTiles3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.waves, 3);
         EXPECT_FLOAT_EQ(d.amplitude, 12.f);
     }},
    {"SplitRows", [] { return VyrSplitRows::applySplitRows(2.f, 5); }, GridEffectKind::SplitRows,
     [](const GridEffectDef& d) { grid(d, 2.f, 1, 5); }},
    {"SplitCols", [] { return VyrSplitCols::applySplitCols(2.f, 5); }, GridEffectKind::SplitCols,
     [](const GridEffectDef& d) { grid(d, 2.f, 5, 1); }},
    {"Lens3D", [] { return VyrLens3D::applyLens3D(2.f, 8, 6, 100.f, 200.f, 50.f); }, GridEffectKind::Lens3D,
     [](const GridEffectDef& d) {
         grid(d, 2.f, 8, 6);
         EXPECT_EQ(d.centre, engine::Vec2(100.f, 200.f));
         EXPECT_FLOAT_EQ(d.radius, 50.f);
     }},
};

// Joins the kit's fixture with googletest's parameter interface, which supplies GetParam. Each row
// runs as a separate test with a fresh fixture, so no grid or action carries over.
class VyrGridEffectsTest : public KitTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(VyrGridEffectsTest, PassesItsArgumentsInOrderAndComesOffAtTheEnd) {
    const FactoryCase& c = GetParam();
    GridEffect* e = c.make();
    ASSERT_NE(e, nullptr);
    // Needed beside the field checks, because Waves3D, Liquid, WavesTiles3D and JumpTiles3D all
    // expect 8 x 6, 3 waves and amplitude 12, and only the kind tells them apart.
    EXPECT_EQ(e->getDef().kind, c.kind);
    c.check(e->getDef());
    root->runAction(e);
    // The grid must be there as soon as the action is started, before any time has passed.
    EXPECT_NE(root->getGrid(), nullptr);
    // Advancing by exactly the effect's duration must be enough to end it, with no extra frame.
    // The duration is read before time moves; afterwards the node no longer runs the effect, so
    // the remaining checks go through root and do not touch e.
    advance(e->getDuration());
    EXPECT_EQ(root->getGrid(), nullptr);
    EXPECT_EQ(root->numberOfRunningActions(), 0u);
}

// Makes one test per row, named like
// All/VyrGridEffectsTest.PassesItsArgumentsInOrderAndComesOffAtTheEnd/Ripple3D; without the name
// function the ending would be the row's index.
INSTANTIATE_TEST_SUITE_P(All, VyrGridEffectsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FactoryCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace gametest
