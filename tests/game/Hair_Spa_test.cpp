// The spa, played through touches in grid points the way a child plays it:
// every milestone of the usual course, the hit tests at the edges, what a
// put-back stops, and the view squeezed by a banner.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/Menu.h"
#include "engine/MenuItem.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/TextureCache.h"
#include "platform/HostCallbacks.h"
#include "scenes/Hair_Spa.h"
#include "scenes/SpaTools.h"

using tavolin::GridPoint;
using tavolin::VyrImage;

using tavolin::Hair_Spa;
namespace spa = tavolin::spa;

namespace {

using engine::AudioEvent;
using engine::TouchPhase;
using engine::Vec2;

// Plays the spa by sending touches to the real scene and reading back opacities, counters,
// positions and the sounds asked for. The fixture boots the scene before each test and then
// records audio commands in events. Gestures build on each other: pickUp presses the middle of a
// tool, hold sends moves around a point, and release lifts the finger at the last point and steps
// a frame. The course helpers have an order, since the conditioner is not enabled until the lather
// has been rinsed away. Tests for single edges skip that course by setting the scene's counters
// and opacities directly.
class SpaTest : public gametest::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot("Hair_Spa");
        // Installed after boot, so whatever the set-up played is not in events and the counts in
        // the tests start from here.
        engine::AudioEngine::instance().setObserver([this](const AudioEvent& e) { events.push_back(e); });
        // A fatal failure in SetUp keeps the test body from running, which is what lets spa()
        // dereference the pointer without a check.
        ASSERT_NE(spaOrNull(), nullptr);
    }

    // Looks the layer up afresh on each call, so it follows a replaced scene, whereas a reference
    // taken earlier does not. The spa has to be the scene's first child; with another screen
    // running the cast gives null.
    Hair_Spa* spaOrNull() const {
        engine::Scene* scene = engine::Director::instance().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<Hair_Spa*>(scene->getChildren().front());
    }
    // The method shares its name with the namespace alias. Before :: the language looks for
    // namespaces and types, not functions, so spa::kLatherPatches still resolves inside the
    // fixture.
    Hair_Spa& spa() const { return *spaOrNull(); }

    // --- fingers, in grid points (the spa layer's space while unsqueezed) ----------
    void down(Vec2 p, int id = 0) { touch(TouchPhase::Began, p.x, p.y, id); }
    void move(Vec2 p, int id = 0) { touch(TouchPhase::Moved, p.x, p.y, id); }
    void up(Vec2 p, int id = 0) { touch(TouchPhase::Ended, p.x, p.y, id); }
    /// `moves` move events around p, a hair's breadth apart, as a hand holds still.
    void hold(Vec2 p, int moves, int id = 0) {
        // The moves alternate between 0.5 left and 0.5 right of p, beginning on the left, so each
        // differs from the one before. No frames are stepped here: what a hold achieves depends on
        // the number of moves, not on time, and actions and timers stand still meanwhile.
        for (int i = 0; i < moves; ++i) move(p + Vec2(i % 2 ? 0.5f : -0.5f, 0), id);
        m_last = p;
    }
    void release(int id = 0) {
        // m_last is shared by all fingers, so this lifts finger id wherever the latest pickUp or
        // hold was. Tests with two fingers down call up() with explicit points instead.
        up(m_last, id);
        frames(1);
    }
    /// A finger down on the middle of the tool's box.
    void pickUp(const engine::Node* tool, int id = 0) {
        // The box is in the space of the tool's parent, which matches the touch points while the
        // view is unsqueezed. Under the banner squeeze use onScreen() instead.
        const engine::Rect box = tool->boundingBox();
        m_last = {box.midX(), box.midY()};
        down(m_last, id);
    }

    // --- what was heard -----------------------------------------------------------------
    int plays(const std::string& file) const {
        // Matches the file name exactly, including case and extension, and counts from the last
        // time events was cleared.
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const AudioEvent& e) {
            return e.kind == AudioEvent::Kind::PlayEffect && e.file == file;
        }));
    }
    // Searches from the newest event back, so a sound played several times gives its latest id.
    // The result is 0 if the file was not played; assert on that before looking for a stop.
    unsigned int lastId(const std::string& file) const {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->kind == AudioEvent::Kind::PlayEffect && it->file == file) return it->id;
        return 0;
    }
    // Looks for a stop of this very id. A StopAllEffects event does not count here; stopAlls()
    // covers those.
    bool stopped(unsigned int id) const {
        return std::any_of(events.begin(), events.end(),
                           [&](const AudioEvent& e) { return e.kind == AudioEvent::Kind::StopEffect && e.id == id; });
    }
    int stopAlls() const {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [](const AudioEvent& e) {
            return e.kind == AudioEvent::Kind::StopAllEffects;
        }));
    }

    static Vec2 at(GridPoint p) { return {p.x, p.y}; }
    /// Where the node's anchor is on screen (GL points).
    static Vec2 onScreen(const engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // --- the usual course, step by step -------------------------------------------------
    static constexpr Vec2 kNozzle{spa::kNozzleOffset.x, spa::kNozzleOffset.y};
    // Both offsets lead from the finger to the point where the tool works. Subtracting one from a
    // target gives the finger position: at(p) - kSpray puts the spray, not the finger, on p.
    static constexpr Vec2 kSpray{spa::kShowerSprayOffset.x, spa::kShowerSprayOffset.y};
    static Vec2 coatCentre(const Hair_Spa& s) {
        const engine::Rect box = s.conditionerCoat->boundingBox();
        return {box.midX(), box.midY()};
    }

    void latherEveryPatch() {
        // One pick-up serves all patches, so the tool stays in the hand and the put-back, with its
        // voice prompt, comes once at the end.
        pickUp(spa().shampooTool);
        for (GridPoint p : spa::kLatherPatches) hold(at(p) - kNozzle, 26);
        release();
    }
    void rinseEveryPatch() {
        pickUp(spa().showerTool);
        // A move takes 5 from a patch's opacity, as the single-patch tests show (200 falls to 185
        // in three moves). The 45 moves here take 225 of 255, and the remaining 30 must come off
        // while the spray stands over other patches. Fewer moves, or patches further apart, could
        // leave lather behind and miss the milestone.
        for (GridPoint p : spa::kLatherPatches) hold(at(p) - kSpray, 45);
        release();
    }
    void spreadTheCoat() {
        pickUp(spa().conditionerTool);
        hold(coatCentre(spa()) - kNozzle, 260);
        release();
    }
    void rinseTheCoat() {
        pickUp(spa().showerTool);
        hold(coatCentre(spa()) - kSpray, 250);
        release();
    }

    /// Every audio command since boot (replaces the fixture's text record).
    std::vector<AudioEvent> events;

private:
    // Written by pickUp and hold, read by release. Plain down, move and up leave it alone, so a
    // release after those would lift at an older point.
    Vec2 m_last;
};

// --- the whole course -----------------------------------------------------------------------

TEST_F(SpaTest, ChildPlaysToEveryMilestone) {
    Hair_Spa& s = spa();
    // The pictures the tools change to came with the scene: no touch reads
    // or decodes one.
    const std::size_t loadedWithTheScene = engine::TextureCache::instance().count();
    EXPECT_EQ(s.shampooEnabled, 1);
    EXPECT_EQ(s.conditionerEnabled, 0);
    // 100 is the dryer's finished state: the guest arrives with nothing to dry, and rinsing sets
    // the count back to 0 to give the dryer work.
    EXPECT_EQ(s.dryerCount, 100);

    // Lather: the nozzle over each patch until it is full.
    pickUp(s.shampooTool);
    EXPECT_EQ(plays("hey shampoo.ogg"), 1);
    for (GridPoint p : spa::kLatherPatches) hold(at(p) - kNozzle, 26);
    // The count stays at 100 although 21 patches at 26 moves each make 546 moves.
    EXPECT_EQ(s.shampooCount, 100);
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(s.lather[i]->getOpacity(), 255) << "patch " << i;
        EXPECT_EQ(s.latherFull[i], 1) << "patch " << i;
    }
    EXPECT_EQ(s.latherTouched, 1);
    // A lower bound, since a long hold may start the bubble sound more than once.
    EXPECT_GE(plays("Bubbles (2).ogg"), 1);
    release();
    EXPECT_EQ(plays("shower plz.ogg"), 1);
    EXPECT_EQ(s.saidShowerAfterShampoo, 1);

    // Rinse: the spray under the head over each patch until all are gone.
    pickUp(s.showerTool);
    for (GridPoint p : spa::kLatherPatches) hold(at(p) - kSpray, 45);
    for (int i = 0; i < 21; ++i) EXPECT_EQ(s.lather[i]->getOpacity(), 0) << "patch " << i;
    EXPECT_EQ(s.dirtMask->getOpacity(), 0);
    EXPECT_EQ(plays("Wow.ogg"), 1);
    EXPECT_EQ(plays("Partical_spa view.ogg"), 1);
    // From here to the dimmed bottle is the hand-over at the first milestone: the conditioner
    // becomes usable and opaque, while the shampoo is disabled and dimmed to 150. latherTouched
    // falls back to 0, so the transparent patches do not count as freshly rinsed again.
    EXPECT_EQ(s.conditionerStage, spa::ConditionerStage::CoatAllowed);
    EXPECT_EQ(s.conditionerEnabled, 1);
    EXPECT_EQ(s.shampooEnabled, 0);
    EXPECT_EQ(s.shampooTool->getOpacity(), 150);
    EXPECT_EQ(s.conditionerTool->getOpacity(), 255);
    EXPECT_EQ(s.latherTouched, 0);
    EXPECT_EQ(s.dryerCount, 0) << "wet hair leaves the dryer work";
    EXPECT_TRUE(s.burstParticle->isActive());
    release();
    advance(2.1);
    EXPECT_FALSE(s.burstParticle->isActive()) << "the burst stops 2 s after the milestone";

    // Condition: the nozzle over the coat until it is full.
    pickUp(s.conditionerTool);
    EXPECT_EQ(s.conditionerDragging, 1);
    EXPECT_EQ(plays("conditioning.ogg"), 1);
    hold(coatCentre(s) - kNozzle, 260);
    EXPECT_EQ(s.conditionerCoat->getOpacity(), 255);
    EXPECT_EQ(s.coatFull, 1);
    EXPECT_EQ(s.conditionerCount, 100);
    release();
    // The second prompt comes from the conditioner; the one after the shampoo was the first. Each
    // bottle asks for the shower once.
    EXPECT_EQ(plays("shower plz.ogg"), 2);

    // Rinse the coat off.
    pickUp(s.showerTool);
    hold(coatCentre(s) - kSpray, 250);
    EXPECT_EQ(s.conditionerCoat->getOpacity(), 0);
    EXPECT_EQ(plays("Marvelous.ogg"), 1);
    EXPECT_EQ(s.conditionerStage, spa::ConditionerStage::CoatRinsed);
    EXPECT_EQ(s.coatRinsed, 1);
    // The bottles swap back, so shampooing can begin again. The shampoo returns at opacity 225,
    // not at the 255 the conditioner was given when its turn came.
    EXPECT_EQ(s.shampooEnabled, 1);
    EXPECT_EQ(s.conditionerEnabled, 0);
    EXPECT_EQ(s.shampooTool->getOpacity(), 225);
    EXPECT_EQ(s.conditionerTool->getOpacity(), 150);
    EXPECT_EQ(s.dryerCount, 0);
    // A drop has a running action from the moment its drip begins, so this also counts drops that
    // are still waiting out their delay unseen.
    const int dripping = static_cast<int>(std::count_if(s.waterDrops.begin(), s.waterDrops.end(),
                                                        [](VyrImage* d) { return d->numberOfRunningActions() > 0; }));
    EXPECT_GT(dripping, 10) << "rinsed hair drips";
    release();

    // Dry, with the air on the hair so that it sways.
    pickUp(s.dryerTool);
    EXPECT_EQ(plays("hair dryer plz.ogg"), 1);
    // The dryer reaches 100 within 70 moves in the test away from the hair, so 75 are enough to
    // finish here and the celebration is the second Wow.ogg after the one for the lather.
    hold({250, 400}, 75);
    EXPECT_EQ(s.hairSwaying, 1);
    EXPECT_GT(s.hair->numberOfRunningActions(), 0u);
    EXPECT_EQ(plays("Wow.ogg"), 2);
    EXPECT_EQ(s.dryerCount, 100);
    // Finishing with the dryer ends every drip, including drops the air was not aimed at; a
    // leftover action could make a drop reappear on dry hair.
    for (VyrImage* drop : s.waterDrops) {
        EXPECT_FALSE(drop->isVisible());
        EXPECT_EQ(drop->numberOfRunningActions(), 0u);
    }
    release();
    EXPECT_EQ(s.hair->getRotation(), 0.f);

    // Steam and perfume, each over the hair until its celebration.
    const int bursts = plays("Partical_spa view.ogg");
    pickUp(s.steamTool);
    hold({378, 400}, 62);
    // 62 moves were sent but the count stands at 60: reaching it celebrates once and disarms the
    // steamer, so the last two moves add nothing. The put-back then returns the count to 0.
    EXPECT_EQ(s.steamCount, 60);
    EXPECT_EQ(s.steamArmed, 0);
    EXPECT_EQ(plays("Partical_spa view.ogg"), bursts + 1);
    release();
    EXPECT_EQ(s.steamCount, 0);

    pickUp(s.perfumeTool);
    EXPECT_EQ(plays("wow hair spray.ogg"), 1);
    // Follows the same pattern as the steam: 62 moves pass the threshold, the celebration comes
    // once, and lifting the finger resets the count.
    hold({378, 400}, 62);
    EXPECT_EQ(plays("Awesome.ogg"), 1);
    EXPECT_EQ(plays("Partical_spa view.ogg"), bursts + 2);
    EXPECT_EQ(s.perfumeArmed, 0);
    EXPECT_TRUE(s.perfumeBurst->isActive());
    release();
    EXPECT_EQ(s.perfumeCount, 0);
    EXPECT_EQ(engine::TextureCache::instance().count(), loadedWithTheScene) << "a picture was loaded during play";
}

// --- set-up -------------------------------------------------------------------------------------

TEST_F(SpaTest, SetUpPutsEveryNodeInItsPlaceAndState) {
    Hair_Spa& s = spa();
    // The guest, bottom to top, then the 21 patches above the dirt mask.
    const std::vector<engine::Node*>& guest = s.characterLayer->getChildren();
    // This check must be fatal, as the loops below index the list up to 8 + 20 = 28.
    ASSERT_EQ(guest.size(), 8u + 21u);
    // The order must match the rows of spa::kCharacter, because index i is used for the child
    // list, this array and the table alike.
    const VyrImage* order[] = {s.chair, s.basinBack, s.basin, s.cloth, s.head, s.hair, s.conditionerCoat, s.dirtMask};
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(guest[i], order[i]) << spa::kCharacter[i].file;
        EXPECT_EQ(order[i]->getPosition(), at(spa::kCharacter[i].pos)) << spa::kCharacter[i].file;
        EXPECT_EQ(order[i]->getOpacity(), spa::kCharacter[i].opacity) << spa::kCharacter[i].file;
    }
    // With y running upwards, 0.97 puts the anchor close to the top edge, so the hair swings from
    // the scalp end and not about its middle.
    EXPECT_EQ(s.hair->getAnchorPoint(), Vec2(0.5f, 0.97f));
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(guest[8 + i], s.lather[i]);
        EXPECT_EQ(s.lather[i]->getOpacity(), 0);
        EXPECT_EQ(s.lather[i]->getPosition(), at(spa::kLatherPatches[i]));
        EXPECT_EQ(s.latherRinsable[i], spa::Rinse::Rinsable);
    }
    for (std::size_t j = 0; j < 50; ++j) {
        EXPECT_FALSE(s.waterDrops[j]->isVisible());
        EXPECT_EQ(s.waterDrops[j]->getPosition(), at(spa::kWaterDrops[j]));
    }
    // The hit nodes are not drawn, but their positions still matter because they travel with their
    // tools.
    for (const VyrImage* hit : {s.shampooHit, s.conditionerHit, s.showerHit, s.dryerHit})
        EXPECT_FALSE(hit->isVisible());
    EXPECT_EQ(s.dryerHit->getRotation(), -25.f);
    // The node stands 148 to the right of and 122 above the dryer's home: 151 + 148 = 299 and 148
    // + 122 = 270. The 148 is checked again while the dryer is dragged.
    EXPECT_EQ(s.dryerHit->getPosition(), Vec2(151 + 148, 148 + 122));
    EXPECT_EQ(s.conditionerTool->getOpacity(), 150);
    EXPECT_TRUE(s.conditionerTool->isFlipX());
    EXPECT_TRUE(s.shelves[3]->isFlipX());
    EXPECT_FALSE(s.shelves[0]->isFlipX());

    struct Layered {
        const engine::Node* node;
        int z;
        bool running;  // particles only
    };
    const Layered layers[] = {
        {s.burstParticle, 500, false},      {s.showerWater, 499, true},   {s.steamParticle, 499, true},
        {s.dryerParticle, 501, false},      {s.perfumeBurst, 499, false}, {s.perfumeSpray, 600, false},
        {s.hairShowerParticle, 500, false}, {s.starParticle, 0, true},
    };
    for (const Layered& l : layers) {
        EXPECT_EQ(l.node->getParent(), &s);
        EXPECT_EQ(l.node->getZOrder(), l.z);
        // The static_cast is unchecked, so the table above may list nothing but particle systems.
        EXPECT_EQ(static_cast<const engine::ParticleSystem*>(l.node)->isActive(), l.running) << "z " << l.z;
    }
    EXPECT_EQ(s.backMenu->getZOrder(), 100);
    EXPECT_EQ(s.backItem->getTag(), 1001);
    EXPECT_EQ(s.nextItem->getTag(), 1002);
    EXPECT_EQ(s.backItem->getScaleY(), 0.8f);
    EXPECT_TRUE(host.called("sendScreen"));
    EXPECT_TRUE(host.called("hideMore"));
    EXPECT_TRUE(host.called("mainScreenFalse"));
}

TEST_F(SpaTest, EveryToolCanBeFetchedAgainAndReturnsHome) {
    Hair_Spa& s = spa();
    // The order must match spa::kTools, whose row t supplies the home and the name for tool t.
    const std::array<VyrImage*, 6> tools = {s.shampooTool, s.conditionerTool, s.showerTool,
                                            s.steamTool,   s.dryerTool,       s.perfumeTool};
    s.conditionerEnabled = 1;  // so that the conditioner may be fetched too
    for (int t = 0; t < 6; ++t) {
        const Vec2 home = at(spa::kTools[t].home);
        pickUp(tools[t]);
        hold({384, 300}, 3);
        EXPECT_EQ(tools[t]->getZOrder(), 500) << spa::kTools[t].name;
        release();
        // Covers both the flight home and the delayed return of the drawing order from 500 to 10;
        // checking sooner would catch a tool under way.
        advance(0.3);
        EXPECT_NEAR(tools[t]->getPositionX(), home.x, 0.01f) << spa::kTools[t].name;
        EXPECT_NEAR(tools[t]->getPositionY(), home.y, 0.01f) << spa::kTools[t].name;
        EXPECT_EQ(tools[t]->getZOrder(), 10) << spa::kTools[t].name;
        // A box without width could not be touched again, however correct the position.
        EXPECT_NE(tools[t]->boundingBox().size.width, 0.f) << spa::kTools[t].name;
    }
}

// --- the banner squeeze ------------------------------------------------------------------------

TEST_F(SpaTest, DraggedBottleStaysUnderTheFingerWhileTheViewIsSqueezed) {
    tavolin::AndroidJNI::ScaleMyView("90");
    // Lets the squeeze finish, so that the scale is steady when positions are compared.
    advance(0.6);
    engine::Scene* scene = engine::Director::instance().getRunningScene();
    ASSERT_NEAR(scene->getScaleY(), 0.91f, 1e-4f);

    Hair_Spa& s = spa();
    // Taken through the parent's transform, because touches arrive in screen points while the
    // tool's own position is in the squeezed space. Using the raw position here would press beside
    // the bottle.
    const Vec2 bottle = onScreen(s.shampooTool);
    down(bottle);
    ASSERT_EQ(s.shampooDragging, 1) << "the bottle is picked up where it is seen";
    // Points near the top, bottom and both sides, since an error in converting the finger's
    // position would grow with the distance from the point the view is scaled about.
    for (Vec2 finger : {Vec2{300, 700}, Vec2{384, 200}, Vec2{600, 950}, Vec2{100, 80}}) {
        move(finger);
        const Vec2 seen = onScreen(s.shampooTool);
        EXPECT_NEAR(seen.x, finger.x, 0.5f);
        EXPECT_NEAR(seen.y, finger.y, 0.5f);
    }
    up({100, 80});
}

// --- which tool a touch picks up -----------------------------------------------------------------

struct BeganCase {
    const char* name;
    // Runs on the booted scene just before the finger goes down, and can enable tools or move one
    // behind another.
    std::function<void(Hair_Spa&)> arrange;
    GridPoint finger;
    int Hair_Spa::*picked;  // nullptr: nothing
};

class SpaBeganTest : public SpaTest, public ::testing::WithParamInterface<BeganCase> {};

TEST_P(SpaBeganTest, PicksTheFirstUsableToolUnderTheFinger) {
    const BeganCase& c = GetParam();
    Hair_Spa& s = spa();
    c.arrange(s);
    down(at(c.finger));
    // Compares pointers to members: the expected flag must be 1 and the other five 0. In a row
    // whose picked is nullptr no flag matches, so all six must be 0.
    for (int Hair_Spa::*flag : {&Hair_Spa::shampooDragging, &Hair_Spa::conditionerDragging, &Hair_Spa::showerDragging,
                                &Hair_Spa::steamDragging, &Hair_Spa::dryerDragging, &Hair_Spa::perfumeDragging})
        EXPECT_EQ(s.*flag, flag == c.picked ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SpaBeganTest,
    ::testing::Values(BeganCase{"shampoo", [](Hair_Spa&) {}, spa::home(spa::Tool::Shampoo), &Hair_Spa::shampooDragging},
                      BeganCase{"disabledConditionerBlocksTheShowerBehindIt",
                                [](Hair_Spa& s) { s.showerTool->setPosition(100, 400); },
                                spa::home(spa::Tool::Conditioner), nullptr},
                      BeganCase{"enabledConditioner",
                                [](Hair_Spa& s) {
                                    // The shower stands behind the conditioner as in the row
                                    // before. Enabled, the conditioner takes the touch; disabled,
                                    // it picks up nothing yet still keeps the touch from the
                                    // shower.
                                    s.conditionerEnabled = 1;
                                    s.showerTool->setPosition(100, 400);
                                },
                                spa::home(spa::Tool::Conditioner), &Hair_Spa::conditionerDragging},
                      BeganCase{"disabledShampooLetsTheConditionerBehindIt",
                                [](Hair_Spa& s) {
                                    // The shampoo differs from the conditioner when disabled: it
                                    // lets the touch through, so the conditioner moved behind it
                                    // is picked up.
                                    s.shampooEnabled = 0;
                                    s.conditionerEnabled = 1;
                                    s.conditionerTool->setPosition(134, 565);
                                },
                                spa::home(spa::Tool::Shampoo), &Hair_Spa::conditionerDragging},
                      BeganCase{"shower", [](Hair_Spa&) {}, {700, 80}, &Hair_Spa::showerDragging},
                      BeganCase{"steamer", [](Hair_Spa&) {}, spa::home(spa::Tool::Steamer), &Hair_Spa::steamDragging},
                      BeganCase{"dryer", [](Hair_Spa&) {}, {110, 90}, &Hair_Spa::dryerDragging},
                      BeganCase{"perfume", [](Hair_Spa&) {}, {615, 357}, &Hair_Spa::perfumeDragging},
                      BeganCase{"nothing", [](Hair_Spa&) {}, {384, 800}, nullptr}),
    [](const ::testing::TestParamInfo<BeganCase>& info) { return std::string(info.param.name); });

// --- follow limits -----------------------------------------------------------------------------------

TEST_F(SpaTest, ShowerAndDryerFollowEachAxisWithinItsLimit) {
    struct Case {
        Vec2 finger;
        // The axes are judged separately. With the finger at (150, 500) the shower stays at its
        // old x but takes y = 500.
        bool followsX, followsY;
    };
    const Case shower[] = {
        {{400, 500}, true, true}, {{150, 500}, false, true}, {{400, 800}, true, false}, {{120, 900}, false, false}};
    // The dryer follows x in all three rows, even at 20; y is followed at 400 but no longer at
    // 700.
    const Case dryer[] = {{{300, 400}, true, true}, {{300, 700}, true, false}, {{20, 900}, true, false}};

    Hair_Spa& s = spa();
    for (const Case& c : shower) {
        // Read before the pick-up: an axis beyond its limit must keep exactly this value and not
        // stop at the limit.
        const Vec2 before = s.showerTool->getPosition();
        pickUp(s.showerTool);
        move(c.finger);
        EXPECT_EQ(s.showerTool->getPositionX(), c.followsX ? c.finger.x : before.x) << c.finger.x << "," << c.finger.y;
        EXPECT_EQ(s.showerTool->getPositionY(), c.followsY ? c.finger.y : before.y) << c.finger.x << "," << c.finger.y;
        if (c.followsY) {
            // The shower's hit node hangs 250 below the tool: a finger at y = 500 puts it at 250.
            EXPECT_EQ(s.showerHit->getPositionY(), c.finger.y - 250);
        }
        up(c.finger);
        // The tool has to be home again, or the next case would start from the middle of its
        // flight.
        advance(0.3);
    }
    for (const Case& c : dryer) {
        const Vec2 before = s.dryerTool->getPosition();
        pickUp(s.dryerTool);
        move(c.finger);
        EXPECT_EQ(s.dryerTool->getPositionX(), c.finger.x);
        EXPECT_EQ(s.dryerTool->getPositionY(), c.followsY ? c.finger.y : before.y) << c.finger.x << "," << c.finger.y;
        EXPECT_EQ(s.dryerHit->getPositionX(), c.finger.x + 148);
        up(c.finger);
        advance(0.3);
    }
}

// --- counters and milestones at their edges ------------------------------------------------------------

TEST_F(SpaTest, DryerCountsAwayFromTheHairButNotWhenThereIsNothingToDry) {
    Hair_Spa& s = spa();
    pickUp(s.dryerTool);
    hold({700, 900}, 10);  // far from the hair
    EXPECT_EQ(s.dryerCount, 100) << "nothing to dry before the shower";
    release();

    s.dryerCount = 0;  // as after a rinse
    pickUp(s.dryerTool);
    hold({700, 900}, 10);
    // Ten moves give ten counts even though the air misses the hair, so drying depends on the
    // dryer being in use and not on where it points.
    EXPECT_EQ(s.dryerCount, 10);
    EXPECT_EQ(s.hairSwaying, 0);
    hold({700, 900}, 60);
    // 10 + 60 = 70 moves end at 100, so the count does not climb one by one to the end but jumps
    // to full on the way.
    EXPECT_EQ(s.dryerCount, 100);
    EXPECT_EQ(plays("Wow.ogg"), 1);
    release();
}

TEST_F(SpaTest, HairSwaysOnlyWhileTheAirIsOnIt) {
    Hair_Spa& s = spa();
    pickUp(s.dryerTool);
    hold({250, 400}, 2);
    frames(30);  // half a second into the first +1 degree turn
    // Halfway through a turn of one degree gives 0.5, so the turn takes a second. The coat and the
    // dirt mask must show the same angle, or they would slide off the hair.
    EXPECT_NEAR(s.hair->getRotation(), 0.5f, 0.05f);
    EXPECT_EQ(s.conditionerCoat->getRotation(), s.hair->getRotation());
    EXPECT_EQ(s.dirtMask->getRotation(), s.hair->getRotation());

    // A single move beside the hair is enough to end the sway. All three nodes snap upright and
    // their actions are removed; resetting the angle alone would let a running action turn them
    // again.
    hold({700, 400}, 1);  // the air beside the hair
    EXPECT_EQ(s.hairSwaying, 0);
    for (VyrImage* node : {s.hair, s.conditionerCoat, s.dirtMask}) {
        EXPECT_EQ(node->getRotation(), 0.f);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
    }
    release();
}

TEST_F(SpaTest, TheSpreadingLoopIsStoppedOnceWhenTheBottleLeavesTheCoat) {
    Hair_Spa& s = spa();
    latherEveryPatch();
    rinseEveryPatch();
    ASSERT_EQ(s.conditionerEnabled, 1);
    pickUp(s.conditionerTool);
    // Drops the sounds of the lather, the rinse and the pick-up, so the stops counted below belong
    // to the moves that follow.
    events.clear();
    hold({700, 300}, 5);  // beside the guest: nothing playing, nothing to stop
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const AudioEvent& e) { return e.kind == AudioEvent::Kind::StopEffect; }),
              0);
    hold(coatCentre(s) - kNozzle, 3);
    const unsigned int loop = lastId("conditoner spread.ogg");
    // Id 0 means the loop was not played, and the count of stops below would then prove nothing.
    ASSERT_NE(loop, 0u);
    // Five moves off the coat but one stop expected: the first sets the state to Idle, and the
    // other four find nothing left to stop.
    hold({700, 300}, 5);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(),
                      [&](const AudioEvent& e) { return e.kind == AudioEvent::Kind::StopEffect && e.id == loop; }),
        1);
    EXPECT_EQ(s.spreadSoundState, spa::LoopSound::Idle);
    release();
}

TEST_F(SpaTest, PulsesAndDripsRepeatWithTheSameSeed) {
    // Lather pulses and drop delays come from the engine's seeded source, so
    // a run with a given seed repeats exactly.
    const auto sample = [this](std::uint32_t seed) {
        // The seed has to be set before the scene is built, so that both runs draw the same
        // numbers from the start. No touch is sent, so the patch's scale comes from its pulse
        // alone.
        engine::Random::seed(seed);
        engine::Director::instance().replaceScene(Hair_Spa::scene());
        frames(31);
        // Asks spa() again because replaceScene has put a new layer in place of the one built in
        // SetUp.
        return spa().lather[0]->getScaleX();
    };
    const float first = sample(7);
    EXPECT_EQ(sample(7), first);
    EXPECT_NE(sample(8), first);
}

TEST_F(SpaTest, NoAllRinsedMilestoneBeforeAnyLather) {
    Hair_Spa& s = spa();
    pickUp(s.showerTool);
    // At set-up all patches are transparent, which is also how they look after a full rinse.
    // Without the check that lather was applied, this hold would set off the milestone.
    hold({400, 700}, 20);
    EXPECT_EQ(s.conditionerEnabled, 0);
    EXPECT_EQ(s.shampooEnabled, 1);
    EXPECT_EQ(plays("Wow.ogg"), 0);
    release();
}

TEST_F(SpaTest, CountJumpsToFullAndAsksForTheShowerOnlyOnce) {
    Hair_Spa& s = spa();
    // One move lifts the count to 95, which is logged, and in the same step it jumps to 100.
    // Looking for the log line shows that the jump starts from 95.
    s.shampooCount = 94;
    pickUp(s.shampooTool);
    hold(at(spa::kLatherPatches[0]) - kNozzle, 1);
    EXPECT_NE(std::find(logs.begin(), logs.end(), "95"), logs.end());
    EXPECT_EQ(s.shampooCount, 100);
    release();
    EXPECT_EQ(plays("shower plz.ogg"), 1);

    // The second round lathers and lifts again with the count already full, which would repeat the
    // prompt if nothing remembered it.
    pickUp(s.shampooTool);
    hold(at(spa::kLatherPatches[0]) - kNozzle, 3);
    release();
    EXPECT_EQ(plays("shower plz.ogg"), 1) << "the prompt is once per visit";
}

TEST_F(SpaTest, RinsedALittleLathersAgainAfterANewPickUp) {
    Hair_Spa& s = spa();
    const Vec2 patch = at(spa::kLatherPatches[4]);
    pickUp(s.shampooTool);
    hold(patch - kNozzle, 30);
    release();
    ASSERT_EQ(s.lather[4]->getOpacity(), 255);

    pickUp(s.showerTool);
    // One move of the spray takes 5 off: 255 becomes 250. The patch had already been marked full,
    // so the next pick-up must allow it to gain lather again.
    hold(patch - kSpray, 1);
    release();
    ASSERT_EQ(s.lather[4]->getOpacity(), 250);

    pickUp(s.shampooTool);
    hold(patch - kNozzle, 3);
    EXPECT_EQ(s.lather[4]->getOpacity(), 255);
    release();
}

TEST_F(SpaTest, RinsingAfterTheMaskIsGoneKeepsItGoneAndWetsTheHair) {
    Hair_Spa& s = spa();
    s.dirtMask->setOpacity(0);  // washed clean earlier in the visit
    s.lather[4]->setOpacity(200);
    pickUp(s.showerTool);
    // Three moves at 5 each bring the patch from 200 to 185, while the mask has no opacity left to
    // lose and must stay at 0.
    hold(at(spa::kLatherPatches[4]) - kSpray, 3);
    EXPECT_EQ(s.dirtMask->getOpacity(), 0) << "no wrap-around to opaque";
    EXPECT_EQ(s.dryerCount, 0);
    EXPECT_EQ(s.lather[4]->getOpacity(), 185);
    release();
}

TEST_F(SpaTest, ShowerPickUpMakesVisibleLatherRinsableAgain) {
    Hair_Spa& s = spa();
    // Patch 3 is visible yet marked as rinsed away, patch 5 is marked the same but transparent.
    // The pick-up itself, with no move yet, renews the mark of the visible patch and leaves both
    // the other mark and the opacity alone.
    s.lather[3]->setOpacity(200);
    s.latherRinsable[3] = spa::Rinse::RinsedAway;
    s.latherRinsable[5] = spa::Rinse::RinsedAway;  // transparent: stays rinsed
    pickUp(s.showerTool);
    EXPECT_EQ(s.latherRinsable[3], spa::Rinse::Rinsable);
    EXPECT_EQ(s.latherRinsable[5], spa::Rinse::RinsedAway);
    EXPECT_EQ(s.lather[3]->getOpacity(), 200);
    release();
}

// --- pick-ups -------------------------------------------------------------------------------------------

struct PickUpCase {
    const char* name;
    VyrImage* Hair_Spa::*tool;
    const char* voice;  // nullptr: none
    bool pulsed;
    // Whether picking up this tool ends the spray sound that another finger keeps going. The dryer
    // is the one tool in the table that lets it play on.
    bool stopsSpray;
};

class SpaPickUpTest : public SpaTest, public ::testing::WithParamInterface<PickUpCase> {};

TEST_P(SpaPickUpTest, VoiceOncePulseAndSpray) {
    const PickUpCase& c = GetParam();
    Hair_Spa& s = spa();
    // The conditioner starts disabled and could not be picked up in its own row.
    s.conditionerEnabled = 1;

    // A second finger holds the perfume, spraying.
    pickUp(s.perfumeTool, 1);
    const unsigned int spray = s.spraySoundId;
    ASSERT_NE(spray, 0u);

    VyrImage* tool = s.*c.tool;
    // In the perfume row finger 1 already holds the tool, so there is no second pick-up and that
    // row's stopsSpray is not looked at.
    if (tool != s.perfumeTool) {
        pickUp(tool, 0);
        EXPECT_EQ(stopped(spray), c.stopsSpray);
    }
    EXPECT_EQ(tool->numberOfRunningActions() > 0, c.pulsed);
    if (c.pulsed) {
        frames(6);  // 0.1 s: the first grow is done
        EXPECT_NEAR(tool->getScaleX(), 1.2f, 0.02f);
    }
    EXPECT_EQ(tool->getZOrder(), 500);
    up({384, 900}, 0);
    up({384, 900}, 1);
    frames(20);

    // The second pick-up on the same visit; the voice count must still be 1 afterwards, while rows
    // without a voice just go through the motions.
    pickUp(tool);
    up({384, 900});
    if (c.voice) {
        EXPECT_EQ(plays(c.voice), 1) << "each prompt once per visit";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, SpaPickUpTest,
    ::testing::Values(PickUpCase{"shampoo", &Hair_Spa::shampooTool, "hey shampoo.ogg", true, true},
                      PickUpCase{"conditioner", &Hair_Spa::conditionerTool, "conditioning.ogg", true, true},
                      PickUpCase{"shower", &Hair_Spa::showerTool, nullptr, false, true},
                      PickUpCase{"steamer", &Hair_Spa::steamTool, nullptr, true, true},
                      PickUpCase{"dryer", &Hair_Spa::dryerTool, "hair dryer plz.ogg", true, false},
                      PickUpCase{"perfume", &Hair_Spa::perfumeTool, "wow hair spray.ogg", true, true}),
    [](const ::testing::TestParamInfo<PickUpCase>& info) { return std::string(info.param.name); });

TEST_F(SpaTest, ClicksOnPickUp) {
    struct Case {
        VyrImage* Hair_Spa::*tool;
        int clicks;
    };
    // The dryer's pick-up clicks once more after the touch handler's click.
    const Case cases[] = {{&Hair_Spa::shampooTool, 1},
                          {&Hair_Spa::showerTool, 1},
                          {&Hair_Spa::steamTool, 1},
                          {&Hair_Spa::dryerTool, 2},
                          {&Hair_Spa::perfumeTool, 1}};
    for (const Case& c : cases) {
        // Measured per tool, as clicks from earlier rows remain in events.
        const int before = plays("Other button.ogg");
        pickUp(spa().*c.tool);
        EXPECT_EQ(plays("Other button.ogg") - before, c.clicks);
        up({384, 900});
        advance(0.3);
    }
}

TEST_F(SpaTest, ToolPickedUpSoonAfterAPutBackKeepsItsHeight) {
    Hair_Spa& s = spa();
    pickUp(s.steamTool);
    release();
    // The put-back of the steamer has left a reorder waiting. Picking up the perfume within that
    // delay must cancel it, or 0.3 s later the perfume would drop to 10 while still in the hand.
    advance(0.1);
    pickUp(s.perfumeTool);
    advance(0.3);
    EXPECT_EQ(s.perfumeTool->getZOrder(), 500) << "the pending reorder was cancelled";
    release();
    // After the last put-back the reorder does run, and all six tools return to 10, not just the
    // one that was lifted last.
    advance(0.25);
    for (VyrImage* tool : {s.shampooTool, s.conditionerTool, s.showerTool, s.steamTool, s.dryerTool, s.perfumeTool})
        EXPECT_EQ(tool->getZOrder(), 10);
}

TEST_F(SpaTest, PerfumeBurstComesFromTheWindowsTopRightCorner) {
    Hair_Spa& s = spa();
    EXPECT_EQ(s.perfumeBurst->getPosition(), Vec2(768, 1024));
    EXPECT_FALSE(s.perfumeBurst->isActive());
    pickUp(s.perfumeTool);
    // Checked before and after the celebration: the burst is started where it already stands and
    // does not move to the finger.
    hold({378, 400}, 60);
    EXPECT_TRUE(s.perfumeBurst->isActive());
    EXPECT_EQ(s.perfumeBurst->getPosition(), Vec2(768, 1024));
    release();
}

// --- put-back -------------------------------------------------------------------------------------------

TEST_F(SpaTest, PuttingBackTheWetAndNoisyToolsStopsEverySound) {
    struct Case {
        VyrImage* Hair_Spa::*tool;
        bool stopsAll;
    };
    const Case cases[] = {{&Hair_Spa::shampooTool, false},
                          {&Hair_Spa::showerTool, true},
                          {&Hair_Spa::steamTool, true},
                          {&Hair_Spa::dryerTool, true},
                          {&Hair_Spa::perfumeTool, false}};
    for (const Case& c : cases) {
        pickUp(spa().*c.tool);
        hold({378, 400}, 2);
        // Read after the hold, so that stops sent during the pick-up or the moves are not taken
        // for those of the put-back.
        const int before = stopAlls();
        release();
        EXPECT_EQ(stopAlls() - before, c.stopsAll ? 1 : 0);
        advance(0.3);
    }
}

TEST_F(SpaTest, NavigationHidesDuringADragAndReturnsOnEveryLift) {
    Hair_Spa& s = spa();
    const Vec2 back = s.backMenu->getPosition();
    const Vec2 next = s.nextMenu->getPosition();
    pickUp(s.steamTool);
    hold({378, 400}, 1);
    // The menus are moved far off the screen and not made invisible, so a second finger cannot
    // press them during a drag.
    EXPECT_GT(s.backMenu->getPositionX(), 1e7f);
    EXPECT_GT(s.nextMenu->getPositionY(), 1e7f);
    release();
    EXPECT_EQ(s.backMenu->getPosition(), back);
    EXPECT_EQ(s.nextMenu->getPosition(), next);

    // Sends the menu away by hand, then touches where no tool is. The lift must bring it back even
    // though no drag took place, so the menu cannot stay lost.
    s.backMenu->setPosition(1e8f, 1e8f);
    down({384, 950});  // on no tool
    up({384, 950});
    EXPECT_EQ(s.backMenu->getPosition(), back);
}

TEST_F(SpaTest, CancelledTouchPutsTheToolBack) {
    Hair_Spa& s = spa();
    pickUp(s.showerTool);
    hold({400, 600}, 3);
    // Kept before the cancel so that the stop of this particular loop can be looked for
    // afterwards.
    const unsigned int loop = s.showerSoundId;
    // A cancel must do the work of a lift: clear the drag, silence the loop, bring the menus back
    // and send the shower home.
    touch(TouchPhase::Cancelled, 400, 600);
    EXPECT_EQ(s.showerDragging, 0);
    EXPECT_TRUE(stopped(loop));
    EXPECT_EQ(s.backMenu->getPosition(), Vec2(80, 850));
    advance(0.3);
    EXPECT_EQ(s.showerTool->getPosition(), Vec2(653, 121));
}

// The shower held still over a waiting drop sends a move every frame; each
// move must leave the drop's drip alone, or its 1-4 s wait would start over
// on every move and the drop would never fall while the spray is on it.
TEST_F(SpaTest, DropsUnderAHeldShowerFallWithinTheirLongestWait) {
    Hair_Spa& s = spa();
    const Vec2 home = at(spa::kWaterDrops[0]);
    pickUp(s.showerTool);
    hold(home - kSpray, 1);
    VyrImage* drop = s.waterDrops[0];
    ASSERT_GT(drop->numberOfRunningActions(), 0u);
    bool fell = false;
    // 300 frames are 5 s, a second more than the longest wait, which leaves time for the fall to
    // show.
    for (int i = 0; i < 5 * 60 && !fell; ++i) {
        hold(home - kSpray, 1);  // one move a frame, as a finger sends
        frames(1);
        // Visible and more than a point below its place: a drop that has merely appeared does not
        // count as falling.
        fell = drop->isVisible() && drop->getPositionY() < home.y - 1;
    }
    EXPECT_TRUE(fell) << "the drop falls while the shower stays on it";
    release();
}

TEST_F(SpaTest, DripsFromTheirPlaceAfterTheDryerStopsThemMidFall) {
    Hair_Spa& s = spa();
    const Vec2 home = at(spa::kWaterDrops[0]);
    pickUp(s.showerTool);
    hold(home - kSpray, 1);
    release();
    VyrImage* drop = s.waterDrops[0];
    ASSERT_GT(drop->numberOfRunningActions(), 0u);
    // Steps until the drop is well on its way, at least 10 points down, with 600 frames as the
    // limit. The bound makes a drop that never falls fail the next check instead of looping for
    // ever.
    for (int i = 0; i < 600 && !(drop->isVisible() && drop->getPositionY() < home.y - 10); ++i) frames(1);
    ASSERT_TRUE(drop->isVisible()) << "the drop falls within its longest wait";

    // The dryer's air catches it mid-fall.
    pickUp(s.dryerTool);
    hold(home - Vec2(spa::kDryerStreamOffset.x, spa::kDryerStreamOffset.y), 1);
    release();
    ASSERT_FALSE(drop->isVisible());
    // The dryer hides the drop but leaves it where it was caught, so the next drip has to put it
    // back in its place first. Otherwise each interrupted fall would begin lower than the last.
    ASSERT_LT(drop->getPositionY(), home.y - 10);

    pickUp(s.showerTool);
    hold(home - kSpray, 1);
    EXPECT_EQ(drop->getPosition(), home);
    release();
}

// --- leaving --------------------------------------------------------------------------------------------

TEST_F(SpaTest, BackButtonDisablesBothButtonsAndLeavesForTheModeSelect) {
    Hair_Spa& s = spa();
    tap(80, 850);
    // Checked before any frame is stepped: both buttons go off within the press itself, so a tap
    // on the other one before the screen changes finds nothing to press.
    EXPECT_FALSE(s.backItem->isEnabled());
    EXPECT_FALSE(s.nextItem->isEnabled());
    // The navigation buttons use other button.mp3, a different file from the Other button.ogg
    // heard when a tool is picked up.
    EXPECT_EQ(plays("other button.mp3"), 1);
    EXPECT_EQ(stopAlls(), 1);
    tap(650, 850);  // too late: nothing more
    EXPECT_EQ(plays("other button.mp3"), 1);
    frames(2);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
}

TEST_F(SpaTest, NextButtonLeavesForTheStyleSelect) {
    tap(650, 850);
    frames(2);
    EXPECT_EQ(runningLayerName(), "HairStyleSelect");
}

TEST_F(SpaTest, BackKeyInTheMiddleOfADragLeavesSilently) {
    Hair_Spa& s = spa();
    pickUp(s.showerTool);
    hold({400, 600}, 2);
    const unsigned int loop = s.showerSoundId;
    // Compared with the count after leaving, because the key, unlike the back button, must make no
    // click.
    const int clicks = plays("other button.mp3");
    director().handleBackKey();
    frames(2);
    EXPECT_EQ(runningLayerName(), "LevelScreen");
    EXPECT_EQ(plays("other button.mp3"), clicks);
    EXPECT_TRUE(stopped(loop)) << "the shower's loop does not follow into the next screen";
}

// Several ways out can arrive within one frame (a double Back press, the
// Back key and a button); the first one is taken and the rest are refused,
// so one next scene is built and it is the one asked for first.
struct SpaExitCase {
    const char* name;
    std::vector<const char*> ways;  // "key", "back", "next"
    const char* expectedScene;
    const char* refusal;  // nullptr: the button switched the keys off, the key never arrives
};

class SpaExitTest : public SpaTest, public ::testing::WithParamInterface<SpaExitCase> {};

TEST_P(SpaExitTest, OnlyTheFirstWayOutInAFrameIsTaken) {
    const SpaExitCase& c = GetParam();
    // Removes the calls of the spa's own set-up, so that the screens counted below are those built
    // by leaving.
    host.calls.clear();
    // Copying each way into a std::string makes the comparisons below compare text; on the raw
    // const char* they would compare addresses.
    for (const std::string way : c.ways) {
        if (way == "key") director().handleBackKey();
        if (way == "back") tap(80, 850);
        if (way == "next") tap(650, 850);
    }
    // All ways out are sent before this one frame, so they compete within it.
    frames(1);
    EXPECT_EQ(runningLayerName(), c.expectedScene);
    // The sum over both possible screens must be 1: a second scene that was built and then
    // replaced would not show in the layer's name, but would have sent its screen.
    EXPECT_EQ(screensSent("LevelScreen") + screensSent("HairStyleSelect"), 1);
    if (c.refusal) {
        EXPECT_TRUE(logged(c.refusal));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spa, SpaExitTest,
    ::testing::Values(
        SpaExitCase{"TwoBackKeys", {"key", "key"}, "LevelScreen", "Hair_Spa: already leaving; Back key ignored"},
        SpaExitCase{
            "BackKeyThenNext", {"key", "next"}, "LevelScreen", "Hair_Spa: already leaving; next button ignored"},
        SpaExitCase{"NextThenBackKey", {"next", "key"}, "HairStyleSelect", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// --- no assets at all -------------------------------------------------------------------------------------

TEST_F(SpaTest, PlaysWithoutAnyPictureSoundOrParticleFile) {
    const std::filesystem::path empty = dataDir / "no-assets";
    std::filesystem::create_directories(empty);
    // SetUp has already built a spa with its pictures, so the root is changed first and a new
    // scene is then built without them.
    engine::FileSystem::setAssetRoot(empty.string());
    engine::Director::instance().replaceScene(Hair_Spa::scene());
    frames(2);
    ASSERT_NE(spaOrNull(), nullptr);
    Hair_Spa& s = spa();
    // Empty pictures have no size; every handler and every tool's block
    // still runs on them.
    for (spa::ToolRow row : spa::kTools) {
        down(at(row.home));
        hold({378, 400}, 3);
        release();
    }
    // Tools without a size cannot be relied on to take a touch, so the flags are set by hand. With
    // all six set, each move passes through the block of every tool.
    s.shampooDragging = s.conditionerDragging = s.showerDragging = s.dryerDragging = s.steamDragging =
        s.perfumeDragging = 1;
    // Gives the dryer something to dry; at 100 its counting would be skipped.
    s.dryerCount = 0;
    // 80 moves exceed the 60 that steam and perfume need and the 70 that suffice for the dryer, so
    // their milestones can run without assets too.
    hold({378, 400}, 80);
    release();
    // Outlasts the 2 s after which a burst is stopped, so that timer is covered as well.
    advance(2.5);
    EXPECT_EQ(runningLayerName(), "Hair_Spa");
}

}  // namespace
