// The hair design scenes: set-up, guided combing, every stage of every
// design, the appreciation cycle, the celebration and the accessory panel
// sliding in. Strokes are driven only by where the scene put its targets.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/SceneRegistry.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/ParticleSystem.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Sprite.h"
#include "engine/TextureCache.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrImage.h"
#include "scenes/HairDesignBase.h"

using tavolin::HairDesignBase;

namespace {

using engine::TouchPhase;
using engine::Vec2;
using namespace tavolin::design;

// The order matters: the tests work out the expected praise by its index here, going back to the
// first after the sixth. The names must match the played files letter for letter, double space
// included.
constexpr const char* kCycle[] = {"correct.ogg", "great job.ogg",    "great work.ogg",
                                  "lovely.ogg",  "that so nice.ogg", "thats beautiful  i am loving it.ogg"};

bool isAppreciation(const std::string& file) {
    return std::find(std::begin(kCycle), std::end(kCycle), file) != std::end(kCycle);
}

// Adds up both groups of the row, the steps run at once and the delayed ones. Each comparison adds
// 0 or 1.
int countOps(const StageRow& row, Op op) {
    int n = 0;
    for (const Group* g : {&row.now, &row.later})
        for (const Step& s : *g) n += s.op == op;
    return n;
}

/// The hair picture number a row leaves showing, or 0 when it changes none.
int lastPicture(const StageRow& row) {
    // The later group is read second and overwrites the result, so its picture wins over one from
    // the first group.
    int last = 0;
    for (const Group* g : {&row.now, &row.later})
        for (const Step& s : *g) {
            if (s.op == Op::HairPicture) last = s.number;
            // A run of frames ends on its last picture: number 5 with count 3 shows 5, 6 and 7, so
            // the result is 7.
            if (s.op == Op::HairFrames) last = s.number + s.count - 1;
        }
    return last;
}

// Drives a design by touches alone and reads the result from the scene's fields, the recorded
// sounds and the canvas. Time moves only through frames and advance, so a test decides exactly how
// much of a stage's delay has passed.
class HairDesignTest : public gametest::GameTest {
protected:
    HairDesignBase* open(int design) {
        boot("HairDesign" + std::to_string(design));
        engine::AudioEngine::instance().setObserver([this](const engine::AudioEvent& e) {
            if (e.kind == engine::AudioEvent::Kind::PlayEffect) effects.push_back(e.file);
            // The marker goes into the same list as the played files, so a test can check whether
            // a stop came before or after a sound.
            if (e.kind == engine::AudioEvent::Kind::StopAllEffects) effects.push_back("<stop all>");
        });
        return scene();
    }
    // Looks the layer up afresh on each call, because some tests replace the running scene and an
    // earlier pointer would then be stale. Gives null when there is no scene, no child, or a first
    // child of another type.
    HairDesignBase* scene() const {
        engine::Scene* s = engine::Director::instance().getRunningScene();
        if (!s || s->getChildren().empty()) return nullptr;
        return dynamic_cast<HairDesignBase*>(s->getChildren().front());
    }
    // The tests that read pixels call this after open, since they need frames and canvas stamps
    // that are really drawn.
    void useSoftwareRenderer() { director().setRenderer(std::make_unique<engine::SoftwareRenderer>()); }

    /// A finger down at the first point, moving every `step` points along the
    /// polyline (one frame per move) and, when `lift`, up at the last point.
    void stroke(std::vector<Vec2> points, float step = 4.f, bool lift = true) {
        touch(TouchPhase::Began, points[0].x, points[0].y);
        frames(1);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const Vec2 a = points[i - 1], b = points[i];
            // Rounds up so that no move is longer than step: 102 points at step 4 give 26 moves of
            // about 3.9. The minimum of 1 still sends a move when two points are the same, and
            // avoids dividing by 0.
            const int n = std::max(1, int(std::ceil(a.distance(b) / step)));
            for (int j = 1; j <= n; ++j) {
                const Vec2 p = a + (b - a) * (float(j) / float(n));
                touch(TouchPhase::Moved, p.x, p.y);
                frames(1);
            }
        }
        // Without the lift the finger stays down, and the test has to send Ended or Cancelled
        // itself if it needs the touch finished.
        if (lift) {
            touch(TouchPhase::Ended, points.back().x, points.back().y);
            frames(1);
        }
    }
    /// The stroke every stage is made for: dot1, dot2, dot3.
    void traceStage(bool lift = true) {
        // The three positions are copied before the finger goes down, so the stroke keeps its
        // course even if the scene moves the dots on completing the stage.
        HairDesignBase* d = scene();
        stroke({d->dot1->getPosition(), d->dot2->getPosition(), d->dot3->getPosition()}, 4.f, lift);
    }
    [[nodiscard]] int played(const std::string& file) const {
        return int(std::count(effects.begin(), effects.end(), file));
    }
    // Compares texture pointers, which relies on the cache handing back the same texture for the
    // same file name.
    [[nodiscard]] bool hairShows(const std::string& file) const {
        return scene()->hairSprite->getTexture() == engine::TextureCache::instance().addImage(file);
    }
    /// Alpha of the canvas at a layer point.
    [[nodiscard]] int trailAlpha(Vec2 p) const { return scene()->canvas->readPixel(int(p.x), 1024 - int(p.y)).a; }
    // Samples a grid of 96 by 128 points instead of every pixel, which is enough to notice a
    // stroke and keeps the many calls quick.
    [[nodiscard]] bool canvasClear() const {
        for (int y = 0; y < 1024; y += 8)
            for (int x = 0; x < 768; x += 8)
                if (scene()->canvas->readPixel(x, y).a != 0) return false;
        return true;
    }

    std::vector<std::string> effects;
};

// --- set-up -------------------------------------------------------------------------------------

class HairDesignSetUp : public HairDesignTest, public ::testing::WithParamInterface<int> {};

TEST_P(HairDesignSetUp, BuildsTheDesignsFirstStage) {
    const DesignInfo& info = designInfo(GetParam());
    HairDesignBase* d = open(GetParam());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(runningLayerName(), "HairDesign" + std::to_string(GetParam()));
    EXPECT_TRUE(host.called("sendScreen"));
    // Looks for the screen name inside each recorded call, because the call text may hold more
    // than the name.
    EXPECT_NE(std::find_if(host.calls.begin(), host.calls.end(),
                           [&](const std::string& c) { return c.find(info.screenName) != std::string::npos; }),
              host.calls.end());

    const StageRow& first = info.stages.front();
    EXPECT_TRUE(hairShows(info.firstHair));
    EXPECT_EQ(d->hairSprite->getPosition(), Vec2(info.hairAt.x, info.hairAt.y));
    EXPECT_EQ(d->hairSprite->getColor(), HairDesignBase::kHairTint);
    // The second hair sprite must exist exactly when the design names a picture for it; designs
    // without one keep a null pointer, hence the guard below.
    EXPECT_EQ(d->hairUnderSprite != nullptr, info.underPicture != nullptr);
    if (info.underPicture) {
        EXPECT_EQ(d->hairUnderSprite->getColor(), HairDesignBase::kHairTint);
    }

    EXPECT_EQ(d->arrowSprite->getPosition(), Vec2(first.arrow.at.x, first.arrow.at.y));
    EXPECT_FLOAT_EQ(d->arrowSprite->getRotation(), -90.f);
    EXPECT_EQ(d->arrowSprite->getZOrder(), 4);
    EXPECT_EQ(d->combSprite->getPosition(), Vec2(info.combAt.x, info.combAt.y));
    // The casts give the list a single element type. These four sprites only mark places for the
    // hit tests, so they must stay hidden in play.
    for (engine::Sprite* hidden :
         {static_cast<engine::Sprite*>(d->dot1), static_cast<engine::Sprite*>(d->dot2),
          static_cast<engine::Sprite*>(d->dot3), static_cast<engine::Sprite*>(d->arrowIntersect)})
        EXPECT_FALSE(hidden->isVisible());
    EXPECT_EQ(d->dot1->getPosition(), Vec2(first.dot1.x, first.dot1.y));
    EXPECT_EQ(d->dot3->getPosition(), Vec2(first.dot3.x, first.dot3.y));
    EXPECT_FLOAT_EQ(d->dot1->getScale(), 1.3f);

    EXPECT_EQ(d->backMenu->getPosition(), Vec2(80, 850));
    EXPECT_EQ(d->backItem->getTag(), HairDesignBase::kBackTag);
    // The order in depth is part of the design: the brush lies under everything at -1, the arrow
    // is at 4 and the canvas with the trail at 5, above the arrow.
    EXPECT_EQ(d->brush->getZOrder(), -1);
    EXPECT_EQ(d->canvas->getZOrder(), 5);
    EXPECT_FALSE(d->styleParticle->isActive());
    EXPECT_FALSE(d->completeParticle->isActive());
    // Everything that counts progress starts at 0. A hairDesignFlag of 0 means that stage 1 is
    // waiting for its stroke.
    for (int field : {d->hairDesignFlag, d->dot2Flag, d->dot3Flag, d->colorFlag, d->selectedClipArtTag,
                      d->appreciationIndex, d->objectsMoveTag})
        EXPECT_EQ(field, 0);
}

TEST_P(HairDesignSetUp, CanvasIsTransparentAndTheBrushNeverShows) {
    HairDesignBase* d = open(GetParam());
    // The renderer is exchanged only after open, so one frame is drawn with it before the canvas
    // is read.
    useSoftwareRenderer();
    frames(1);
    EXPECT_TRUE(canvasClear());
    // The brush sits below the opaque background: a frame with it parked on
    // the hair looks exactly like one without it.
    auto& renderer = static_cast<engine::SoftwareRenderer&>(director().renderer());
    // Copies the pixels out, so that the first picture is still there to compare after later
    // frames have been drawn.
    auto snapshot = [&] {
        const engine::FramePixels f = renderer.frame();
        return std::vector<std::uint32_t>(f.pixels, f.pixels + std::size_t(f.width) * std::size_t(f.height));
    };
    d->twinkleParticle->setVisible(false);  // sparkles move from frame to frame
    // Puts the brush where it would be seen if it were drawn above the background; elsewhere the
    // comparison could pass without proving much.
    d->brush->setPosition(400, 500);
    frames(1);
    const auto with = snapshot();
    d->brush->setVisible(false);
    frames(1);
    EXPECT_EQ(with, snapshot());
}

INSTANTIATE_TEST_SUITE_P(AllDesigns, HairDesignSetUp, ::testing::Range(1, 7));

// --- every stage of every design ----------------------------------------------------------------

class HairDesignStages : public HairDesignTest, public ::testing::WithParamInterface<int> {};

// Plays a whole design as a player would and checks each stage against its table row: flag, burst,
// picture, praise and the position of the next targets. The expected values are carried from stage
// to stage, so a wrong step shows up at the first stage where it happens.
TEST_P(HairDesignStages, AFingerFollowingEachArrowFinishesTheDesign) {
    const DesignInfo& info = designInfo(GetParam());
    HairDesignBase* d = open(GetParam());
    ASSERT_NE(d, nullptr);
    // Every picture a stage swaps in was loaded with the scene: none is
    // read or decoded while the finger is on the screen.
    const std::size_t loadedWithTheScene = engine::TextureCache::instance().count();
    const int stages = int(info.stages.size());
    // Counts praises over the whole design, not per stage, because the cycle carries on from one
    // stage to the next.
    int cycle = 0;
    // Holds the picture expected to be showing. A row that changes no picture leaves it as the
    // earlier stage set it.
    std::string hair = info.firstHair;

    for (int k = 1; k <= stages; ++k) {
        SCOPED_TRACE("stage " + std::to_string(k));
        const StageRow& row = info.stages[std::size_t(k - 1)];
        // The flag grows by 2 with each stage: stage 3 starts at 4 and ends at 6. If it is out of
        // step here, the remaining checks would mean nothing, so the test stops.
        ASSERT_EQ(d->hairDesignFlag, 2 * k - 2);
        // Clearing the sounds and stopping the particles ties what is seen next to this stage. A
        // burst still running from the stage before would otherwise count as this one's.
        effects.clear();
        d->styleParticle->stopSystem();

        traceStage();
        EXPECT_EQ(played("incorrect.ogg"), 0) << "the stroke left the path";
        EXPECT_EQ(d->dot3Flag, 0) << "the stage did not complete on the lift";

        bool burst = false;
        // Waits for the row's own delay plus 0.7 s for what follows it; a delay of 0.8 gives about
        // 90 frames, or 1.5 s.
        const int waitFrames = int((row.delay + 0.7f) * 60);
        for (int f = 0; f < waitFrames; ++f) {
            // Looked at before every frame, because a burst may start at the lift and be over
            // before the wait ends.
            burst = burst || d->styleParticle->isActive();
            frames(1);
        }
        EXPECT_EQ(burst, countOps(row, Op::Burst) > 0);

        // The last stage has no following row, and index k would then be one past the end of the
        // list.
        if (k < stages) {
            // The next stage stands exactly where its row says.
            const StageRow& next = info.stages[std::size_t(k)];
            EXPECT_EQ(d->hairDesignFlag, 2 * k);
            EXPECT_EQ(d->dot1->getPosition(), Vec2(next.dot1.x, next.dot1.y));
            EXPECT_EQ(d->dot2->getPosition(), Vec2(next.dot2.x, next.dot2.y));
            EXPECT_EQ(d->dot3->getPosition(), Vec2(next.dot3.x, next.dot3.y));
            EXPECT_EQ(d->arrowIntersect->getPosition(), Vec2(next.path.at.x, next.path.at.y));
            EXPECT_FLOAT_EQ(d->arrowIntersect->getRotation(), next.path.rotation);
            EXPECT_EQ(d->arrowSprite->getPosition(), Vec2(next.arrow.at.x, next.arrow.at.y));
            EXPECT_FLOAT_EQ(d->arrowSprite->getRotation(), next.arrow.rotation);
            // The single flip value of the row is split into its two axes by flipsX and flipsY, so
            // both have to be checked.
            EXPECT_EQ(d->arrowSprite->isFlipX(), flipsX(next.arrow.flip));
            EXPECT_EQ(d->arrowSprite->isFlipY(), flipsY(next.arrow.flip));
            EXPECT_EQ(d->arrowSprite->getTexture(), engine::TextureCache::instance().addImage(
                                                        next.arrow.picture == 2 ? "arrow_2.png" : "arrow_1.png"));
        }
        // A result of 0 means the row changes no picture, and hair then keeps its value.
        if (const int n = lastPicture(row)) hair = d->hairPictureName(n);
        EXPECT_TRUE(hairShows(hair)) << "expected " << hair;

        std::vector<std::string> praise;
        std::copy_if(effects.begin(), effects.end(), std::back_inserter(praise), isAppreciation);
        if (k < stages) {
            ASSERT_EQ(int(praise.size()), countOps(row, Op::Appreciation));
            // The remainder brings the cycle round: the eighth praise has index 7, and 7 % 6 = 1
            // gives great job.ogg.
            for (const std::string& file : praise) EXPECT_EQ(file, kCycle[cycle++ % 6]);
        }
    }

    // The arrow has shrunk away, the comb left long ago, the celebration cut
    // the last praise, and the side panel slides in 3 s later.
    EXPECT_EQ(d->hairDesignFlag, 2 * stages);
    EXPECT_FLOAT_EQ(d->arrowSprite->getScale(), 0.f);
    EXPECT_FALSE(d->combSprite->isVisible());
    // The comb is not only hidden but parked far outside the layer.
    EXPECT_EQ(d->combSprite->getPosition(), Vec2(100000, 100000));
    EXPECT_GE(played("hey nice hair style.ogg"), 1);
    EXPECT_GE(played("Partical_Hair style view.ogg"), 1);
    EXPECT_TRUE(d->completeParticle->isActive());
    // The sound of the sliding panel must not come yet. The same count is 1 after the three
    // seconds, and the flag then jumps to 99 whatever the number of stages was.
    EXPECT_EQ(played("Scroll Up and Down.ogg"), 0);
    advance(3.0);
    EXPECT_EQ(d->hairDesignFlag, 99);
    EXPECT_EQ(played("Scroll Up and Down.ogg"), 1);
    EXPECT_FALSE(d->completeParticle->isActive());
    advance(0.6);
    EXPECT_EQ(d->accessoryPanelSprite->getPosition(), Vec2(170, 512));
    EXPECT_EQ(d->clipArtPanelMenu->getPosition(), Vec2(160, 512));
    // Nothing can open a stage again.
    traceStage();
    EXPECT_EQ(d->hairDesignFlag, 99);
    // The addImage calls made by the checks above count too, so an expected picture that had not
    // been loaded with the scene would raise the number as well.
    EXPECT_EQ(engine::TextureCache::instance().count(), loadedWithTheScene) << "a picture was loaded during play";
}

INSTANTIATE_TEST_SUITE_P(AllDesigns, HairDesignStages, ::testing::Range(1, 7));

// --- the stroke rules ---------------------------------------------------------------------------

TEST_F(HairDesignTest, SlidingIntoTheStartTargetStartsTheStroke) {
    HairDesignBase* d = open(1);
    const Vec2 start = d->dot1->getPosition();
    // Touches down 80 points above dot1, outside the target, so the flag stays 0. The moves then
    // come down in steps of 4 and one of them starts the stroke.
    touch(TouchPhase::Began, start.x, start.y + 80);
    EXPECT_EQ(d->hairDesignFlag, 0);
    for (float y = start.y + 76; y >= start.y; y -= 4) touch(TouchPhase::Moved, start.x, y);
    EXPECT_EQ(d->hairDesignFlag, 1);
    // Several of the moves may lie inside the target, yet the start sounds only once.
    EXPECT_EQ(played("Other button.ogg"), 1);
    EXPECT_TRUE(logged("HAir flag value:- 1"));
}

TEST_F(HairDesignTest, ReachingTheEndWithoutTheMiddleDoesNotComplete) {
    HairDesignBase* d = open(1);
    // Stage 1 runs straight down; x 335 stays on the path but misses dot2.
    stroke({d->dot1->getPosition(), {335, 560}, {335, 430}, d->dot3->getPosition()});
    EXPECT_EQ(played("incorrect.ogg"), 0);
    // With dot2 missed, reaching dot3 is not enough: the flag falls back to 0 and the first
    // picture stays even after the time a completed stage would need.
    EXPECT_EQ(d->dot2Flag, 0);
    advance(1.5);
    EXPECT_EQ(d->hairDesignFlag, 0);
    EXPECT_TRUE(hairShows("Hair_Design1_1.png"));
}

TEST_F(HairDesignTest, TheMiddleKeptFromAnEarlierTouchCounts) {
    HairDesignBase* d = open(1);
    stroke({d->dot1->getPosition(), d->dot2->getPosition()});  // lifted on dot2: rolled back
    EXPECT_EQ(d->hairDesignFlag, 0);
    // The lift takes back the stage flag but not dot2Flag. That is why the second stroke, which
    // passes beside dot2, can still complete the stage.
    EXPECT_EQ(d->dot2Flag, 1);
    EXPECT_TRUE(logged("Touch End Reset hair Design Flag :- 0"));
    stroke({d->dot1->getPosition(), {335, 560}, {335, 430}, d->dot3->getPosition()});
    advance(1.0);
    EXPECT_EQ(d->hairDesignFlag, 2);
}

TEST_F(HairDesignTest, AWrongMoveIsRefusedWithOneSoundPerTouch) {
    HairDesignBase* d = open(1);
    const Vec2 a = d->dot1->getPosition();
    // Off the path, back onto dot1 (a new start), off again: one sound.
    stroke({a, {a.x - 150, a.y}, a, {a.x + 150, a.y}}, 4.f, false);
    // The two starts each give their click, but the complaint is made once per touch, however
    // often the finger leaves the path.
    EXPECT_EQ(played("incorrect.ogg"), 1);
    EXPECT_EQ(played("Other button.ogg"), 2);
    EXPECT_EQ(d->hairDesignFlag, 0);
    EXPECT_EQ(d->dot2Flag, 0);
    touch(TouchPhase::Ended, a.x + 150, a.y);
    // A new touch may complain again.
    stroke({a, {a.x - 150, a.y}});
    // The sounds were not cleared, so 2 is the total of both touches, one for each.
    EXPECT_EQ(played("incorrect.ogg"), 2);
    EXPECT_EQ(d->hairDesignFlag, 0);
}

TEST_F(HairDesignTest, LeavingThePathAfterTheEndStillCompletesSilently) {
    HairDesignBase* d = open(1);
    const Vec2 c = d->dot3->getPosition();
    stroke({d->dot1->getPosition(), d->dot2->getPosition(), c, {c.x + 200, c.y}}, 4.f, false);
    EXPECT_EQ(played("incorrect.ogg"), 0);
    // Leaving the path has already put the stage flag back to 0. The completion hangs on dot3Flag,
    // which stays set until the lift.
    EXPECT_EQ(d->hairDesignFlag, 0);
    EXPECT_EQ(d->dot3Flag, 1);
    // The finger comes up 200 points beside dot3, so the lift itself need not be on the target.
    touch(TouchPhase::Ended, c.x + 200, c.y);
    EXPECT_TRUE(logged("comb move"));
    advance(1.0);
    EXPECT_EQ(d->hairDesignFlag, 2);
}

TEST_F(HairDesignTest, TheBackButtonLeavesWhileTracingAndReturnsOnLift) {
    HairDesignBase* d = open(2);
    traceStage(false);
    // While a stroke runs the button is far outside the layer, and the lift puts it back at once,
    // without waiting for the next stage.
    EXPECT_GT(d->backMenu->getPositionX(), 10000.f);
    touch(TouchPhase::Ended, d->dot3->getPosition().x, d->dot3->getPosition().y);
    EXPECT_EQ(d->backMenu->getPosition(), Vec2(80, 850));
}

TEST_F(HairDesignTest, ACancelledTouchPutsTheBackButtonBackAndDropsTheStroke) {
    HairDesignBase* d = open(1);
    const Vec2 a = d->dot1->getPosition();
    stroke({a, {a.x, a.y - 40}}, 4.f, false);
    // Makes sure a stroke was really under way; otherwise the 0 after the cancel would prove
    // nothing.
    ASSERT_EQ(d->hairDesignFlag, 1);
    touch(TouchPhase::Cancelled, a.x, a.y - 40);
    EXPECT_EQ(d->backMenu->getPosition(), Vec2(80, 850));
    EXPECT_EQ(d->hairDesignFlag, 0);
}

TEST_F(HairDesignTest, AColourPanelOpenStopsNewStrokes) {
    HairDesignBase* d = open(1);
    // Sets the flag by hand, so the test depends on the flag alone and not on the panel's taps or
    // animation.
    d->colorFlag = 1;
    stroke({d->dot1->getPosition(), d->dot2->getPosition(), d->dot3->getPosition()});
    EXPECT_EQ(played("Other button.ogg"), 0);
    advance(1.0);
    EXPECT_EQ(d->hairDesignFlag, 0);
}

// The same finger on a scene squeezed by a banner: the targets move with the
// scene, and so must the trail and the end test.
TEST_F(HairDesignTest, AStageCompletesUnderABannersSqueeze) {
    HairDesignBase* d = open(1);
    engine::Scene* running = director().getRunningScene();
    // With its anchor at the top middle, the scene is squeezed to 91 percent of its height towards
    // the top edge.
    running->setAnchorPoint({0.5f, 1.f});
    running->setScaleY(0.91f);
    // Touches are given in screen points while the dots hold layer points, so each target is
    // converted before the stroke.
    auto onScreen = [&](engine::Node* n) { return d->convertToWorldSpace(n->getPosition()); };
    stroke({onScreen(d->dot1), onScreen(d->dot2), onScreen(d->dot3)});
    EXPECT_EQ(played("incorrect.ogg"), 0);
    advance(1.0);
    EXPECT_EQ(d->hairDesignFlag, 2);
}

// --- leaving -----------------------------------------------------------------------------------

TEST_F(HairDesignTest, TheBackButtonGoesToTheModeSelect) {
    HairDesignBase* d = open(3);
    tap(80, 850);
    // Both the button and the layer stop answering at the tap itself, before the scene changes, so
    // a second tap cannot leave again.
    EXPECT_FALSE(d->backItem->isEnabled());
    EXPECT_FALSE(d->isTouchEnabled());
    // Guards the line below, which steps back two places from the end of the list.
    ASSERT_GE(effects.size(), 2u);
    // The order is the point: the stop comes first, so it does not cut off the button's own sound.
    EXPECT_EQ(std::vector<std::string>(effects.end() - 2, effects.end()),
              (std::vector<std::string>{"<stop all>", "other button.mp3"}));
    frames(2);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(HairDesignTest, TheBackKeyGoesToTheStyleSelectAndAPendingStageNeverReadies) {
    open(1);
    traceStage();  // stage 2 is made ready 0.9 s later
    director().handleBackKey();
    frames(2);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    // Waits well past the 0.9 s at which stage 2 would have been made ready. A delayed step still
    // alive would act on a scene that has been left.
    advance(2.0);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    EXPECT_EQ(std::count(effects.begin(), effects.end(), "correct.ogg"), 0);
}

TEST_F(HairDesignTest, TwoBackKeysInOneFrameBuildOneStyleSelect) {
    open(4);
    // Forgets the calls made while the design opened, so that the count below covers only the two
    // keys.
    host.calls.clear();
    director().handleBackKey();
    director().handleBackKey();
    frames(1);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    EXPECT_EQ(screensSent("HairStyleSelect"), 1);
    EXPECT_TRUE(logged("HairDesign4: already leaving; Back key ignored"));
}

TEST_F(HairDesignTest, TheBackKeyIsNotOverruledByTheBackButtonInTheSameFrame) {
    open(2);
    host.calls.clear();
    // The key comes first and no frame runs before the tap, so the layer still receives it and has
    // to turn it down itself.
    director().handleBackKey();
    tap(80, 850);
    frames(1);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
    // Neither the screen nor the click of the back button may appear; the log line shows that the
    // tap arrived and was refused.
    EXPECT_EQ(screensSent("LevelScreen"), 0);
    EXPECT_EQ(played("other button.mp3"), 0);
    EXPECT_TRUE(logged("HairDesign2: already leaving; back button ignored"));
}

// --- the trail ----------------------------------------------------------------------------------

TEST_F(HairDesignTest, TheTrailFollowsTheFingerOnlyWhileOnThePath) {
    HairDesignBase* d = open(1);
    useSoftwareRenderer();
    const Vec2 a = d->dot1->getPosition();
    const Vec2 mid{a.x, a.y - 60};
    stroke({a, mid}, 4.f, false);
    // Starts 8 points below dot1 and looks at every single point down to the finger. Moves come 4
    // points apart, so the stamps must fill the space between them.
    for (float y = a.y - 8; y >= mid.y; y -= 1) EXPECT_GT(trailAlpha({a.x, y}), 0) << "gap at y " << y;
    EXPECT_EQ(trailAlpha({a.x + 100, a.y}), 0);
    EXPECT_EQ(trailAlpha({100, 100}), 0);

    // Leaving the path wipes the whole trail at once, while the finger is still down; the lift
    // further on must do the same.
    touch(TouchPhase::Moved, mid.x + 150, mid.y);  // off the path
    EXPECT_TRUE(canvasClear());
    touch(TouchPhase::Ended, mid.x + 150, mid.y);

    stroke({a, mid}, 4.f, false);
    EXPECT_FALSE(canvasClear());
    touch(TouchPhase::Ended, mid.x, mid.y);
    EXPECT_TRUE(canvasClear());
}

TEST_F(HairDesignTest, AMoveOfOnePointStampsNothingButStillTests) {
    HairDesignBase* d = open(1);
    useSoftwareRenderer();
    const Vec2 a = d->dot1->getPosition();
    touch(TouchPhase::Began, a.x, a.y);
    touch(TouchPhase::Moved, a.x, a.y - 1.f);
    EXPECT_EQ(d->hairDesignFlag, 1);
    // The brush follows even a move too short to stamp, and the flag shows that the start target
    // was tested as well.
    EXPECT_EQ(d->brush->getPosition(), Vec2(a.x, a.y - 1.f));
    EXPECT_TRUE(canvasClear());
    // Now 5 points from the last move and 6 from the start, which is far enough to leave a stamp.
    touch(TouchPhase::Moved, a.x, a.y - 6.f);
    EXPECT_FALSE(canvasClear());
}

// --- completions ----------------------------------------------------------------------------------

TEST_F(HairDesignTest, TwoPraisesAtOnceMoveTheCycleOnByTwo) {
    HairDesignBase* d = open(1);
    for (int k = 1; k < 9; ++k) {
        traceStage();
        advance(1.0);
    }
    // Eight praises from index 0 end at 8 % 6 = 2, so the next two must be the files at 2 and 3,
    // which leaves the index at 4.
    ASSERT_EQ(d->appreciationIndex, 2);  // eight stages praised once each: 0..5, 0, 1
    effects.clear();
    traceStage();
    ASSERT_GE(effects.size(), 2u);
    // Both praises are looked for right after the lift, before any of the stage's delay has been
    // waited out.
    EXPECT_EQ(std::vector<std::string>(effects.end() - 2, effects.end()),
              (std::vector<std::string>{"great work.ogg", "lovely.ogg"}));
    EXPECT_EQ(d->appreciationIndex, 4);
    advance(0.7);
    // The celebration stops the praise still playing.
    EXPECT_NE(std::find(effects.begin(), effects.end(), "<stop all>"), effects.end());
}

// One moment at which to leave: afterLift is in seconds from the last lift, and name becomes the
// end of the test's name, so it may hold only letters, digits and underscores.
struct LeaveCase {
    const char* name;
    double afterLift;
};

class HairDesignLeaving : public HairDesignTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(HairDesignLeaving, LeavingBeforeThePanelOpensEndsTheSequence) {
    HairDesignBase* d = open(2);
    for (int k = 1; k <= 16; ++k) {
        traceStage();
        // Skips the wait after stage 16, the last one of design 2, so that afterLift is measured
        // from the lift itself.
        if (k < 16) advance(1.2);
    }
    advance(GetParam().afterLift);
    // At 99 the side panel would already have opened and the test would have left too late.
    ASSERT_LT(d->hairDesignFlag, 99);
    director().replaceScene(engine::Scene::create());
    frames(1);
    // Leaves out what sounded before the scene was replaced; with the later case the celebration
    // may already have played.
    effects.clear();
    advance(5.0);
    EXPECT_EQ(played("Scroll Up and Down.ogg"), 0);
    EXPECT_EQ(played("hey nice hair style.ogg"), 0);
}

// The first case leaves before the celebration starts, the second during the wait for the side
// panel. The function at the end names the cases; without it they would be called 0 and 1.
INSTANTIATE_TEST_SUITE_P(Moments, HairDesignLeaving,
                         ::testing::Values(LeaveCase{"WithinTheLastDelay", 0.05},
                                           LeaveCase{"WithinTheThreeSeconds", 1.5}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- missing files ----------------------------------------------------------------------------------

TEST_F(HairDesignTest, EveryDesignRunsWithoutAnyAssets) {
    // An empty folder as asset root makes every picture and sound missing. It is set before open,
    // so the scene is already built without files.
    const auto empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    engine::FileSystem::setAssetRoot(empty.string());
    open(1);
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        if (n > 1) {
            // The later designs replace the running scene instead of booting again, so all six
            // follow each other within one run.
            director().replaceScene(tavolin::createScene("HairDesign" + std::to_string(n)));
            frames(1);
        }
        HairDesignBase* d = scene();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->design().number, n);
        // The same fixed points serve every design. Whether they complete a stage is not checked;
        // touches and 2 s of delayed work only have to run through without files.
        stroke({{375, 597}, {377, 495}, {377, 395}});
        advance(2.0);
    }
    // The log must name the picture that could not be found, here for the last design of the loop.
    EXPECT_TRUE(logged("Hair_Design6_1.png"));
}

}  // namespace
