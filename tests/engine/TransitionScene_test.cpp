// Transitions: every kind hands over to the incoming scene on time and lets
// the outgoing one go, touches reach nobody meanwhile, and the looks match
// their names at half time.

#include "engine/TransitionScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "PixelTestSupport.h"
#include "engine/Layer.h"
#include "engine/Scheduler.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/TouchDispatcher.h"
#include "engine/View.h"

namespace {

using engine::Color4B;
using engine::TransitionKind;
using engine::TransitionScene;
using engine::testing::colorNear;

/// Counts the touches it is offered as sets (the way the game's scenes take them).
class CountingLayer : public engine::Layer {
public:
    static CountingLayer* create() {
        auto* l = new CountingLayer();
        EXPECT_TRUE(l->init());
        l->setTouchEnabled(true);
        l->autorelease();
        return l;
    }
    void touchesBegan(const engine::TouchSet& touches) override { began += static_cast<int>(touches.size()); }
    int began = 0;
};

/// A window filled with one colour, with a touch-counting layer, that says
/// when it enters and when it is freed.
class ColourScene : public engine::Scene {
public:
    static ColourScene* create(Color4B colour, bool* freed = nullptr) {
        auto* s = new ColourScene();
        EXPECT_TRUE(s->init());
        s->m_freed = freed;
        s->addChild(engine::LayerColor::create(colour));
        s->layer = CountingLayer::create();
        s->addChild(s->layer);
        s->autorelease();
        return s;
    }
    ~ColourScene() override {
        if (m_freed) *m_freed = true;
    }
    void onEnter() override {
        ++enters;
        Scene::onEnter();
    }
    void tick(float) { ++ticks; }
    CountingLayer* layer = nullptr;
    int enters = 0;
    int ticks = 0;

private:
    bool* m_freed = nullptr;
};

constexpr Color4B kOld = engine::testing::kRed;
constexpr Color4B kNew = engine::testing::kBlue;
/// A small frame keeps 34 software-drawn transitions quick.
constexpr int kFrameW = 96;
constexpr int kFrameH = 128;

class TransitionTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        director().getView()->setFrameSize(kFrameW, kFrameH);
        director().setRenderer(std::make_unique<engine::SoftwareRenderer>());
    }

    /// Runs the old scene, then replaces it by a transition of `kind` over
    /// `duration` into a new scene, and steps the frame in which it enters.
    TransitionScene* start(TransitionKind kind, float duration = 1.f) {
        oldScene = ColourScene::create(kOld, &oldFreed);
        runScene(oldScene);
        newScene = ColourScene::create(kNew, &newFreed);
        newScene->retain();  // observed after the hand-over
        TransitionScene* t = TransitionScene::create(kind, duration, newScene);
        director().replaceScene(t);
        frames(1);
        return t;
    }
    void TearDown() override {
        if (newScene) newScene->release();
        EngineTest::TearDown();
    }

    [[nodiscard]] engine::FramePixels frame() {
        return static_cast<engine::SoftwareRenderer&>(director().renderer()).frame();
    }
    /// The frame pixel at a fraction of the frame's width and height, from
    /// the top-left.
    [[nodiscard]] std::uint32_t at(float fx, float fy) {
        return frame().at(static_cast<int>(fx * kFrameW), static_cast<int>(fy * kFrameH));
    }
    [[nodiscard]] std::vector<std::uint32_t> snapshot() {
        const engine::FramePixels f = frame();
        return {f.pixels, f.pixels + static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height)};
    }

    ColourScene* oldScene = nullptr;
    ColourScene* newScene = nullptr;
    bool oldFreed = false;
    bool newFreed = false;
};

// --- every kind ---------------------------------------------------------------------

class EveryKind : public TransitionTest, public ::testing::WithParamInterface<int> {};

TEST_P(EveryKind, HandsOverOnTimeAndLooksDifferentHalfway) {
    const auto kind = static_cast<TransitionKind>(GetParam());
    // The view-factor step the application installs, seen from here.
    int switches = 0;
    director().setSceneSwitchHook([&](engine::SceneSwitch kind, engine::Scene* incoming, engine::Scene*) {
        switches += kind == engine::SceneSwitch::Replace;
        incoming->setScaleY(0.9f);
    });
    TransitionScene* t = start(kind, 1.f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(director().getRunningScene(), t);
    EXPECT_EQ(t->getOutgoing(), oldScene);
    EXPECT_FALSE(newScene->isRunning()) << "the incoming scene enters at the end";
    EXPECT_FALSE(director().touchDispatcher().isDispatchEvents());

    frames(30);
    EXPECT_NEAR(t->getProgress(), 0.5f, 1e-4f);
    const auto halfway = snapshot();
    frames(29);
    EXPECT_EQ(director().getRunningScene(), t) << "one frame before the end";
    frames(1);

    ASSERT_EQ(director().getRunningScene(), newScene) << TransitionScene::kindName(kind);
    EXPECT_EQ(newScene->enters, 1);
    EXPECT_TRUE(oldFreed) << "the outgoing scene is released";
    EXPECT_FLOAT_EQ(newScene->getScaleY(), 0.9f) << "the replace step applies to the incoming scene";
    EXPECT_EQ(switches, 2);  // the transition, then the incoming scene
    EXPECT_TRUE(director().touchDispatcher().isDispatchEvents());
    // The end frame is the new scene, and halfway was something else.
    for (auto [fx, fy] : {std::pair{0.5f, 0.5f}, {0.05f, 0.5f}, {0.95f, 0.5f}})
        EXPECT_TRUE(colorNear(at(fx, fy), kNew)) << TransitionScene::kindName(kind) << " at " << fx << "," << fy;
    EXPECT_NE(snapshot(), halfway) << TransitionScene::kindName(kind);
    frames(1);  // the transition itself is gone by now
}

INSTANTIATE_TEST_SUITE_P(AllKinds, EveryKind, ::testing::Range(0, TransitionScene::kKindCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(TransitionScene::kindName(static_cast<TransitionKind>(info.param)));
                         });

// --- kinds and durations -------------------------------------------------------------

TEST_F(TransitionTest, KindsOutsideTheTableMakeNoTransition) {
    for (int v : {-1, 34, 35, 1000, -2147483647}) {
        TransitionKind k{};
        EXPECT_FALSE(TransitionScene::kindFromInt(v, k)) << v;
        EXPECT_EQ(TransitionScene::create(static_cast<TransitionKind>(v), 1.f, engine::Scene::create()), nullptr) << v;
    }
    TransitionKind k{};
    ASSERT_TRUE(TransitionScene::kindFromInt(33, k));
    EXPECT_EQ(k, TransitionKind::ZoomFlipY);
    EXPECT_EQ(TransitionScene::create(TransitionKind::Fade, 1.f, nullptr), nullptr);
}

TEST_F(TransitionTest, ZeroNegativeAndNanDurationsChangeOverOnTheFirstStep) {
    for (float d : {0.f, -3.f, std::numeric_limits<float>::quiet_NaN()}) {
        director().reset();
        director().createView();
        start(TransitionKind::CrossFade, d);
        frames(1);
        EXPECT_EQ(director().getRunningScene(), newScene) << d;
        newScene->release();
        newScene = nullptr;
    }
}

// --- touches ---------------------------------------------------------------------------

TEST_F(TransitionTest, TouchesReachNeitherSceneWhileItRuns) {
    start(TransitionKind::SlideInL, 0.5f);
    tap(384, 512);
    frames(10);
    tap(100, 100, 1);
    EXPECT_EQ(oldScene->layer->began, 0);
    EXPECT_EQ(newScene->layer->began, 0);
    frames(21);
    ASSERT_EQ(director().getRunningScene(), newScene);
    tap(384, 512);
    EXPECT_EQ(newScene->layer->began, 1) << "touches come back with the new scene";
}

TEST_F(TransitionTest, ReplacedMidwayTheIncomingSceneNeverStartsAndTouchesComeBack) {
    start(TransitionKind::FlipX, 1.f);
    // Set-up work of a scene that never gets to run.
    newScene->schedule(engine::timerFn(&ColourScene::tick), 0.1f);
    frames(20);
    auto* other = ColourScene::create(engine::testing::kGreen);
    director().replaceScene(other);
    frames(60);
    EXPECT_EQ(director().getRunningScene(), other);
    EXPECT_EQ(newScene->enters, 0);
    EXPECT_EQ(newScene->ticks, 0);
    EXPECT_TRUE(director().touchDispatcher().isDispatchEvents());
    tap(384, 512);
    EXPECT_EQ(other->layer->began, 1);
}

TEST_F(TransitionTest, TouchDispatchSwitchedOffByOthersStaysOff) {
    director().touchDispatcher().setDispatchEvents(false);
    start(TransitionKind::Fade, 0.2f);
    frames(20);
    ASSERT_EQ(director().getRunningScene(), newScene);
    EXPECT_FALSE(director().touchDispatcher().isDispatchEvents());
}

// --- looks ---------------------------------------------------------------------------------

struct LookCase {
    TransitionKind kind;
    float fx, fy;  // where to look, as fractions of the frame from the top-left
    Color4B expected;
};

class LooksHalfway : public TransitionTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LooksHalfway, ShowsWhatItsNameSays) {
    const LookCase& c = GetParam();
    start(c.kind, 1.f);
    frames(30);
    EXPECT_TRUE(colorNear(at(c.fx, c.fy), c.expected, 12))
        << TransitionScene::kindName(c.kind) << " at " << c.fx << "," << c.fy;
}

constexpr Color4B kBlack = engine::testing::kBlack;
constexpr Color4B kPurple{128, 0, 128, 255};

INSTANTIATE_TEST_SUITE_P(
    Kinds, LooksHalfway,
    ::testing::Values(
        // Through black: dark at half time.
        LookCase{TransitionKind::Fade, 0.5f, 0.5f, kBlack}, LookCase{TransitionKind::CrossFade, 0.5f, 0.5f, kPurple},
        // The incoming scene is partly in, from its side.
        LookCase{TransitionKind::MoveInL, 0.1f, 0.5f, kNew}, LookCase{TransitionKind::MoveInL, 0.9f, 0.5f, kOld},
        LookCase{TransitionKind::MoveInB, 0.5f, 0.9f, kNew}, LookCase{TransitionKind::MoveInB, 0.5f, 0.1f, kOld},
        LookCase{TransitionKind::SlideInR, 0.25f, 0.5f, kOld}, LookCase{TransitionKind::SlideInR, 0.75f, 0.5f, kNew},
        LookCase{TransitionKind::SlideInT, 0.5f, 0.25f, kNew}, LookCase{TransitionKind::SlideInT, 0.5f, 0.75f, kOld},
        // Wipes.
        LookCase{TransitionKind::ProgressHorizontal, 0.25f, 0.5f, kNew},
        LookCase{TransitionKind::ProgressHorizontal, 0.75f, 0.5f, kOld},
        LookCase{TransitionKind::ProgressVertical, 0.5f, 0.75f, kNew},
        LookCase{TransitionKind::ProgressVertical, 0.5f, 0.25f, kOld},
        LookCase{TransitionKind::ProgressInOut, 0.5f, 0.5f, kNew},
        LookCase{TransitionKind::ProgressInOut, 0.05f, 0.05f, kOld},
        LookCase{TransitionKind::ProgressOutIn, 0.5f, 0.5f, kOld},
        LookCase{TransitionKind::ProgressOutIn, 0.05f, 0.05f, kNew},
        LookCase{TransitionKind::ProgressRadialCW, 0.75f, 0.5f, kNew},
        LookCase{TransitionKind::ProgressRadialCW, 0.25f, 0.5f, kOld},
        LookCase{TransitionKind::ProgressRadialCCW, 0.25f, 0.5f, kNew},
        LookCase{TransitionKind::ProgressRadialCCW, 0.75f, 0.5f, kOld},
        LookCase{TransitionKind::Progress, 0.1f, 0.9f, kNew}, LookCase{TransitionKind::Progress, 0.9f, 0.1f, kOld},
        // Tiles go first where the sweep starts.
        LookCase{TransitionKind::FadeUp, 0.5f, 0.97f, kNew}, LookCase{TransitionKind::FadeUp, 0.5f, 0.03f, kOld},
        LookCase{TransitionKind::FadeDown, 0.5f, 0.03f, kNew}, LookCase{TransitionKind::FadeDown, 0.5f, 0.97f, kOld},
        LookCase{TransitionKind::FadeTR, 0.03f, 0.97f, kNew}, LookCase{TransitionKind::FadeTR, 0.97f, 0.03f, kOld},
        LookCase{TransitionKind::FadeBL, 0.97f, 0.03f, kNew}, LookCase{TransitionKind::FadeBL, 0.03f, 0.97f, kOld},
        // Strips: the first column has moved up, the first row to the left.
        LookCase{TransitionKind::SplitCols, 0.15f, 0.9f, kNew}, LookCase{TransitionKind::SplitCols, 0.5f, 0.9f, kOld},
        LookCase{TransitionKind::SplitRows, 0.9f, 0.15f, kNew}, LookCase{TransitionKind::SplitRows, 0.9f, 0.5f, kOld},
        // Edge-on halfway through a flip: nothing but the background.
        LookCase{TransitionKind::FlipX, 0.5f, 0.5f, kBlack}, LookCase{TransitionKind::FlipY, 0.1f, 0.1f, kBlack},
        // The turned half of the page shows its pale back, the new page the rest.
        LookCase{TransitionKind::PageTurn, 0.75f, 0.5f, kNew}),
    [](const ::testing::TestParamInfo<LookCase>& info) {
        return std::string(TransitionScene::kindName(info.param.kind)) + "_" + std::to_string(info.index);
    });

// The radial wipes draw each quarter turn already swept as a rectangle and
// cut only the quarter being swept as a fan: at every moment, both ways,
// the new scene fills exactly the wedge from straight up to the sweep, the
// old one the rest, with no seam where the rectangles meet the fan and
// mixed pixels only along the edge that moves.
class RadialWipes : public TransitionTest, public ::testing::WithParamInterface<TransitionKind> {};

TEST_P(RadialWipes, ShowTheNewSceneInExactlyTheWedge) {
    constexpr float kPiF = 3.14159265f;
    const TransitionKind kind = GetParam();
    const bool ccw = kind == TransitionKind::ProgressRadialCCW;
    start(kind, 1.f);
    int stepped = 1;
    // Frames into the one-second wipe: in each quarter turn, and at exactly half a turn.
    for (const int n : {6, 17, 31, 33, 50, 58}) {
        frames(n - stepped);
        stepped = n;
        const engine::FramePixels f = frame();
        float lastNew = -1.f, firstOld = 361.f;
        int mixed = 0, fresh = 0;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x) {
                // The pixel centre's angle from straight up, the way the wipe turns.
                const float dx = (x + 0.5f - f.width * 0.5f) * (ccw ? -1.f : 1.f), dy = f.height * 0.5f - (y + 0.5f);
                float angle = std::atan2(dx, dy) * 180.f / kPiF;
                if (angle < 0.f) angle += 360.f;
                const std::uint32_t p = f.at(x, y);
                if (colorNear(p, kNew, 0)) {
                    lastNew = std::max(lastNew, angle);
                    ++fresh;
                } else if (colorNear(p, kOld, 0)) {
                    firstOld = std::min(firstOld, angle);
                } else {
                    ++mixed;
                }
            }
        const std::string moment = std::string(TransitionScene::kindName(kind)) + " frame " + std::to_string(n);
        // The sweep counts the frames after the one the wipe entered in: 6 degrees a frame.
        const float sweep = 6.f * float(n - 1);
        EXPECT_LT(lastNew, firstOld) << moment << ": the new scene is the wedge up to the sweep";
        EXPECT_NEAR(lastNew, sweep, 1.f) << moment;
        EXPECT_NEAR(firstOld, sweep, 1.f) << moment;
        EXPECT_GT(fresh, 0) << moment;
        EXPECT_LE(mixed, f.height) << moment << ": mixed pixels only along the moving edge";
    }
}
INSTANTIATE_TEST_SUITE_P(BothWays, RadialWipes,
                         ::testing::Values(TransitionKind::ProgressRadialCW, TransitionKind::ProgressRadialCCW),
                         [](const ::testing::TestParamInfo<TransitionKind>& info) {
                             return std::string(TransitionScene::kindName(info.param));
                         });

// A look that first lays one scene down whole draws that scene straight
// into a frame nothing has been drawn into yet. It must give the very frame
// the grab gives, which it still takes when something is drawn first: here
// scenes of translucent colour and sprites at fractional places and turned.
class DirectBase : public TransitionTest, public ::testing::WithParamInterface<int> {};

TEST_P(DirectBase, GivesTheFrameTheGrabGives) {
    const auto kind = static_cast<TransitionKind>(GetParam());
    engine::RefPtr<engine::Texture2D> picture(
        engine::testing::quadrantTexture(24, 20, kOld, {0, 255, 0, 120}, kNew, engine::testing::kClear));
    const auto scene = [&](Color4B colour, float x, float turn) {
        ColourScene* s = ColourScene::create(colour);
        engine::Sprite* sprite = engine::Sprite::createWithTexture(picture.get());
        sprite->setPosition(x, 50.25f);
        sprite->setRotation(turn);
        s->addChild(sprite);
        return s;
    };
    runScene(scene({120, 20, 20, 150}, 30.5f, 0.f));
    TransitionScene* t = TransitionScene::create(kind, 1.f, scene({10, 30, 140, 170}, 61.3f, 25.f));
    ASSERT_NE(t, nullptr);
    director().replaceScene(t);
    frames(1 + 27);  // under halfway, where most looks show both scenes
    auto& r = static_cast<engine::SoftwareRenderer&>(director().renderer());
    const auto draw = [&](bool touchedFirst) {
        r.beginFrame(kFrameW, kFrameH);
        // Opaque black on black: nothing shows, but the frame is drawn into.
        if (touchedFirst) r.fillRect(engine::Size(1, 1), {1, 0, 0, -1, 0, 1}, Color4B{0, 0, 0, 255});
        t->visit(r, director().getView()->designToFrameTransform());
        r.endFrame();
        return snapshot();
    };
    const std::vector<std::uint32_t> direct = draw(false), grabbed = draw(true);
    int differing = 0;
    for (std::size_t i = 0; i < direct.size(); ++i) differing += direct[i] != grabbed[i];
    EXPECT_EQ(differing, 0) << TransitionScene::kindName(kind);
}

INSTANTIATE_TEST_SUITE_P(AllKinds, DirectBase, ::testing::Range(0, TransitionScene::kKindCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(TransitionScene::kindName(static_cast<TransitionKind>(info.param)));
                         });

TEST_F(TransitionTest, PageTurnShowsThePaleBackOfTheTurnedPage) {
    start(TransitionKind::PageTurn, 1.f);
    frames(30);
    const Color4B c = engine::unpackPremultiplied(at(0.25f, 0.5f));
    EXPECT_GT(c.g, 180) << "a pale page back, neither red nor blue";
    EXPECT_GT(c.b, 180);
}

TEST_F(TransitionTest, TurnOffTilesTurnsOffAboutHalfInScatteredOrder) {
    start(TransitionKind::TurnOffTiles, 1.f);
    frames(30);
    int fresh = 0, total = 0;
    int freshTopHalf = 0;
    for (int row = 0; row < TransitionScene::kTileRows; ++row)
        for (int col = 0; col < TransitionScene::kTileColumns; ++col) {
            const float fx = (col + 0.5f) / TransitionScene::kTileColumns;
            const float fy = (row + 0.5f) / TransitionScene::kTileRows;
            const bool isNew = colorNear(at(fx, fy), kNew);
            fresh += isNew;
            freshTopHalf += isNew && fy < 0.5f;
            ++total;
        }
    EXPECT_EQ(fresh, total / 2);
    // Scattered, not a sweep: both halves have turned some off.
    EXPECT_GT(freshTopHalf, total / 8);
    EXPECT_LT(freshTopHalf, fresh - total / 8);
}

TEST_F(TransitionTest, NullRendererDrawsNothingAndStillHandsOver) {
    director().setRenderer(nullptr);
    start(TransitionKind::PageTurn, 0.25f);
    frames(15);
    EXPECT_EQ(director().getRunningScene(), newScene);
}

}  // namespace
