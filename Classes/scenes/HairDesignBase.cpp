/*
 * Runs a hair-design screen from a table: a row of m_design->stages gives the targets and arrow of
 * one stroke and the steps that follow it. Finger moves go through comb(), which tracks the stroke
 * in hairDesignFlag, dot2Flag and dot3Flag, and lifting the finger hands a finished stroke to
 * completeStage(). That runs the row's `now` steps at once and, if the row has a delay, schedules
 * a Hair_Comb method for the `later` steps or completedMethod(). The NextStage step opens the
 * following row, and control is back with comb(). celebrateDesign() and Show_ClipArt() end the
 * design and bring in the accessory panel.
 */
#include "scenes/HairDesignBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/SceneRegistry.h"
#include "engine/Actions.h"
#include "engine/Animation.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/TextureCache.h"
#include "engine/Touch.h"
#include "kit/VyrArray.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "kit/VyrFrameAnimation.h"
#include "kit/VyrGrid.h"
#include "kit/VyrImage.h"
#include "kit/VyrSound.h"
#include "kit/VyrString.h"
#include "kit/VyrTimer.h"
#include "scenes/LevelScreen.h"
#include "platform/GoogleAnalytics.h"
#include "platform/demoClass.h"

namespace tavolin {

using namespace tavolin::design;

namespace {

// --- constants ---------------------------------------------------------------------------

constexpr int kCanvasWidth = 768;
constexpr int kCanvasHeight = 1024;
constexpr int kCanvasZ = 5;
// At -1 the brush sorts beneath the layer's z 0 children. It is needed as a stamp for the canvas
// and as a hit box, not as a picture in the scene.
constexpr int kBrushZ = -1;
constexpr int kParticleZ = 500;
constexpr int kClipArtMenuZ = 11;
constexpr int kBackMenuZ = 100;
constexpr int kArrowZ = 4;
constexpr int kPathZ = 5;
constexpr int kGuideZ = 100;  // comb and targets
/// dot1 is a little larger than the other targets, so a stroke is easy to start.
constexpr float kStartDotScale = 1.3f;
/// Grid x of the off-screen column the accessory panel waits in.
constexpr float kPanelParkX = -2000.f;
/// Seconds of the accessory panel's slide and of each half of its button's pulse.
constexpr float kPanelSlideSeconds = 0.5f;
constexpr float kPulseHalfSeconds = 1.f;
/// The pulse waits 2 s plus up to 1 s more, drawn once.
constexpr float kPulseWait = 2.f;

constexpr const char* kAppreciationSounds[] = {
    "correct.ogg", "great job.ogg",    "great work.ogg",
    "lovely.ogg",  "that so nice.ogg", "thats beautiful  i am loving it.ogg",
};
constexpr int kAppreciationCount = int(std::size(kAppreciationSounds));

using CombTimer = void (HairDesignBase::*)(float);
// Indexed by the timer number of a stage row, so the two null entries keep Hair_Comb2 at index 2.
// completeStage() does not look here for timer 0. A new timer needs an entry at its own number and
// a method that passes that number to runTimer().
constexpr CombTimer kCombTimers[] = {
    nullptr,
    nullptr,
    &HairDesignBase::Hair_Comb2,
    &HairDesignBase::Hair_Comb3,
    &HairDesignBase::Hair_Comb4,
    &HairDesignBase::Hair_Comb5,
    &HairDesignBase::Hair_Comb6,
    &HairDesignBase::Hair_Comb7,
    &HairDesignBase::Hair_Comb8,
    &HairDesignBase::Hair_Comb9,
    &HairDesignBase::Hair_Comb10,
    &HairDesignBase::Hair_Comb11,
    &HairDesignBase::Hair_Comb12,
    &HairDesignBase::Hair_Comb13,
};

// --- internal functions ----------------------------------------------------------------------

bool isOdd(int v) { return v % 2 != 0; }

const char* arrowPicture(const ArrowPose& pose) { return pose.picture == 2 ? "arrow_2.png" : "arrow_1.png"; }

/// A particle system from its definition, added to `parent`; nullptr (the
/// engine has logged why) when the file is missing or broken.
engine::ParticleSystem* addParticle(engine::Node* parent, const char* file, int z) {
    engine::ParticleSystem* system = engine::ParticleSystem::create(file);
    if (system) parent->addChild(system, z);
    return system;
}

}  // namespace

// --- lifecycle ---------------------------------------------------------------------------------

HairDesignBase::HairDesignBase(int designNumber) : m_design(&designInfo(designNumber)) {}

// Out of line: the canvas and brush pointers release types the header only names.
HairDesignBase::~HairDesignBase() = default;

int HairDesignBase::stageCount() const { return int(m_design->stages.size()); }

// Design 3 and picture 7 give Hair_Design3_7.png. Two ints take at most 11 characters each, so the
// longest name has 38 characters and fits the buffer with its terminator.
std::string HairDesignBase::hairPictureName(int n) const {
    char name[48];
    std::snprintf(name, sizeof name, "Hair_Design%d_%d.png", m_design->number, n);
    return name;
}

// Walks the same rows that runStep() plays later. A new kind of step that shows a picture has to
// be handled here too, or its picture is left out of the preload.
std::vector<std::string> HairDesignBase::picturesShownLater() const {
    using tavolin::design::Op;
    std::vector<std::string> names;
    for (const auto& row : m_design->stages) {
        names.emplace_back(arrowPicture(row.arrow));
        for (const auto* group : {&row.now, &row.later}) {
            for (const auto& step : *group) {
                if (step.op == Op::HairPicture) names.push_back(hairPictureName(step.number));
                // A frame step names a run of pictures: number 5 with count 3 adds 5, 6 and 7, the
                // same range that playHairFrames() builds.
                if (step.op == Op::HairFrames)
                    for (int n = step.number; n < step.number + step.count; ++n) names.push_back(hairPictureName(n));
            }
        }
    }
    names.emplace_back("ClipArt_Panel.png");
    for (int n = 1; n <= tavolin::design::kClipArtKinds; ++n) names.push_back("ClipArt_Use" + std::to_string(n) + ".png");
    names.emplace_back("menu_DELETE.png");
    for (const auto& button : tavolin::design::kEditButtons) names.emplace_back(button.picture);
    // std::unique drops only equal neighbours, so the sort has to come first. Repeats are normal,
    // since the stages share two arrow pictures.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool HairDesignBase::init() {
    if (!engine::Layer::init()) return false;
    setKeypadEnabled(true);
    demoClass::VyrPromotion_HideMoreButton();
    demoClass::VyrPromotion_ShowHomeScreenPopup(false);

    winSize = engine::Director::instance().getWinSize();
    incorrectSoundFlag = 0;
    clipArtCount = 0;
    objectsMoveTag = 0;
    appreciationIndex = 0;

    backgroundSprite = scenes::addStretchedPicture(this, "Backgrounds-I-Pad-Size.png", {384, 512});

    twinkleParticle = addParticle(this, "Twinkling_Star.plist", 0);
    if (twinkleParticle) {
        twinkleParticle->setPosition(winSize.width / 2, winSize.height / 2);
        scenes::stretched(twinkleParticle);
    }

    // comb() compares the boxes of this layer's children with the brush and touchPoint, which
    // belong to the outer layer, and burst() copies the arrow's position across in the same way.
    // Neither converts, so moving, scaling or turning characterLayer would part the targets from
    // the finger.
    characterLayer = engine::Layer::create();
    characterLayer->setAnchorPoint({0.5f, 0.5f});
    characterLayer->setContentSize({winSize.width / 2, winSize.height / 2});
    addChild(characterLayer, 0);

    // The brush's scale sets both the width of the trail and the size of the box that comb()
    // tests, so changing it also changes how far a finger may drift from the path.
    brush = scenes::addPicture(this, "VaccumeDot.png", {-10, -10}, kBrushZ);
    if (brush) {
        brush->setScale(gridScale());
        brush->setOpacity(255);
    }

    canvas = engine::RenderTexture::create(kCanvasWidth, kCanvasHeight, engine::PixelFormat::RGBA8888);
    if (canvas) {
        canvas->setPosition(float(kCanvasWidth) / 2, float(kCanvasHeight) / 2);
        addChild(canvas.get(), kCanvasZ);
    }

    styleParticle = addParticle(this, "style_completed.plist", kParticleZ);
    if (styleParticle) {
        scenes::stretched(styleParticle);
        // Both effects are built idle: burst() restarts this one and celebrateDesign() the next.
        styleParticle->stopSystem();
    }

    completeParticle = engine::ParticleSystem::create("complete.plist");
    if (completeParticle) {
        scenes::scaleSizes(*completeParticle, fx());
        completeParticle->setPosition(winSize.width / 2, winSize.height / 2);
        completeParticle->stopSystem();
        addChild(completeParticle, kParticleZ);
    }

    // The panel and its button are built now but wait at grid x -2000 until Show_ClipArt() slides
    // them in.
    accessoryPanelSprite = scenes::addPicture(this, "panel_2.png", {kPanelParkX, 512}, 0);
    if (accessoryPanelSprite) accessoryPanelSprite->setScale(gridScale());

    clipArtPanelItem = VyrButtonImage::imageAdd("ClipArt_Panel_Button.png", "ClipArt_Panel_Button.png", this,
                                                &HairDesignBase::brooch_panel);
    if (clipArtPanelItem) {
        scenes::stretched(clipArtPanelItem);
        clipArtPanelMenu = VyrButton::btnAdd(clipArtPanelItem, this, gridX(kPanelParkX), gridY(512), nullptr);
        if (clipArtPanelMenu) reorderChild(clipArtPanelMenu, kClipArtMenuZ);
    }

    Character_Create();
    Color_Create();

    setTouchEnabled(true);
    GoogleAnalytics::sendScreen(m_design->screenName);

    backItem = VyrButtonImage::imageAdd("Menu_Level.png", "Menu_Level.png", this, &HairDesignBase::method_one);
    if (backItem) {
        backItem->setScaleX(fx());
        backItem->setScaleY(0.8f * fy());
        backItem->setTag(kBackTag);
        // endStroke() puts the button back at this same grid point after a stroke, so the two
        // places must change together.
        backMenu = VyrButton::btnAdd(backItem, this, gridX(80), gridY(850), nullptr);
        if (backMenu) reorderChild(backMenu, kBackMenuZ);
    }
    // Last, so the pictures the first frame shows are decoded first.
    const std::vector<std::string> later = picturesShownLater();
    m_picturesShownLater = engine::TextureCache::instance().preload(later);
    return true;
}

// Shows the first row as a stage waiting for its stroke. It reads stages.front(), so a design
// needs at least one row. A picture that could not be added leaves a null pointer, which is why
// the sprites are checked before use.
void HairDesignBase::Character_Create() {
    const StageRow& first = m_design->stages.front();

    characterSprite = scenes::addStretchedPicture(characterLayer, "Characters-I-Pad-Size.png", {384, 404});

    if (m_design->underPicture) {
        hairUnderSprite = scenes::addPicture(characterLayer, m_design->underPicture, m_design->underAt, 0);
        if (hairUnderSprite) {
            scenes::stretched(hairUnderSprite);
            hairUnderSprite->setColor(kHairTint);
        }
    }

    hairSprite = scenes::addPicture(characterLayer, m_design->firstHair, m_design->hairAt, 0);
    if (hairSprite) {
        scenes::stretched(hairSprite);
        hairSprite->setColor(kHairTint);
    }

    arrowSprite = scenes::addPicture(characterLayer, arrowPicture(first.arrow), first.arrow.at, kArrowZ);
    if (arrowSprite) {
        scenes::stretched(arrowSprite);
        placeArrow(first.arrow, true, false);
    }

    combSprite = scenes::addPicture(characterLayer, "COMB.png", m_design->combAt, kGuideZ);
    if (combSprite) combSprite->setScale(gridScale());

    dot1 = scenes::addPicture(characterLayer, "dot.png", first.dot1, kGuideZ);
    dot2 = scenes::addPicture(characterLayer, "dot.png", first.dot2, kGuideZ);
    dot3 = scenes::addPicture(characterLayer, "dot.png", first.dot3, kGuideZ);
    for (VyrImage* dot : {dot1, dot2, dot3}) {
        if (!dot) continue;
        dot->setScale(gridScale());
        // The targets work while hidden, because comb() tests their bounding boxes and not their
        // visibility.
        dot->setVisible(false);
    }
    if (dot1) dot1->setScale(kStartDotScale * gridScale());

    // 0 is the waiting value of stage 1. Stage k waits at 2k - 2 and is traced at 2k - 1, so stage
    // 3 uses 4 and 5.
    hairDesignFlag = 0;

    arrowIntersect = scenes::addPicture(characterLayer, "arrow_intersect.png", first.path.at, kPathZ);
    if (arrowIntersect) arrowIntersect->setVisible(false);
    placeTargets(first);
}

// --- touches ---------------------------------------------------------------------------------

bool HairDesignBase::takeTouch(const engine::TouchSet& touches) {
    // Only the first touch of the set is followed. When this fails, currentTouch keeps its old
    // value and the handlers return before they change any stroke state.
    if (!scenes::touchInLayer(*this, touches, touchPoint)) return false;
    currentTouch = touches.front();
    return true;
}

void HairDesignBase::touchesBegan(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    accessoryTouchBegan();
    // A stroke starts on a finger move, never here.
}

void HairDesignBase::touchesMoved(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    comb(m_design->bound);
    accessoryTouchMoved();
}

// One call can pass through all three parts. A move that reaches dot1 makes the flag odd and is
// checked against the path straight away, so the path box must overlap the brush there or the
// stroke is refused in the same call. `bound` is an exclusive upper limit for the flag values.
void HairDesignBase::comb(int bound) {
    if (!brush) return;

    // Start: the finger reaches the stage's start target.
    if (!isOdd(hairDesignFlag) && hairDesignFlag >= 0 && hairDesignFlag < bound && dot1 &&
        dot1->boundingBox().containsPoint(touchPoint) && colorFlag == 0) {
        // The start is tested on moves, so after straying a finger can begin again at dot1 without
        // being lifted.
        VyrSound::playEffect("Other button.ogg");
        ++hairDesignFlag;
        engine::log("HAir flag value:- %d", hairDesignFlag);
    }

    // Path: the finger's box must stay on the path box all the way.
    if (isOdd(hairDesignFlag) && hairDesignFlag > 0 && hairDesignFlag < bound) {
        const int tracing = hairDesignFlag;
        brush->setPosition(touchPoint);
        const bool onPath = arrowIntersect && brush->boundingBox().intersectsRect(arrowIntersect->boundingBox());
        if (!onPath) {
            // The wrong-stroke sound plays once until endStroke() clears the flag. Reaching the
            // end target sets the flag as well, which keeps the sound quiet if the finger then
            // slides off the path.
            if (incorrectSoundFlag == 0) {
                incorrectSoundFlag = 1;
                VyrSound::playEffect("incorrect.ogg");
            }
            if (canvas) canvas->clear(0, 0, 0, 0);
            // Back to the even waiting value, 5 to 4 for stage 3, with the middle target
            // forgotten. dot3Flag is left alone, so a stroke that has already reached its end
            // still completes on the lift.
            hairDesignFlag = tracing - 1;
            dot2Flag = 0;
            engine::log("Reset dot2 flag :- %d", dot2Flag);
            engine::log("Reset hair Design Flag :- %d", hairDesignFlag);
        } else {
            // The back button is moved away while the finger is on the path, so it does not lie
            // under the stroke. endStroke() brings it back.
            if (backMenu) backMenu->setPosition(gridPoint(kBackParkGrid, kBackParkGrid));
            Draw_Line();
            // Draw_Line() has left the brush at the current touch point, so this and the end test
            // below use the finger's latest place.
            if (dot2 && brush->boundingBox().intersectsRect(dot2->boundingBox())) {
                engine::log("intersected 2");
                engine::log("dot2 flag :- %d", dot2Flag);
                dot2Flag = tracing;
            } else {
                engine::log("hair Design Flag :- %d", hairDesignFlag);
            }
        }
    }

    // End: a stroke that has passed the middle reaches the end target. The
    // stage completes only when the finger lifts.
    if (dot2Flag > 0 && isOdd(dot2Flag) && dot2Flag < bound && dot3 &&
        brush->boundingBox().intersectsRect(dot3->boundingBox())) {
        if (m_design->number == 5) VyrSound::stopAllEffects();
        engine::log("intersected 3");
        engine::log("dot3 flag :- %d", dot3Flag);
        incorrectSoundFlag = 1;
        // The odd stage value is passed on instead of a plain 1, so touchesEnded() can work out
        // from it which stage was finished.
        dot3Flag = dot2Flag;
    }
}

// Stamps the brush along the segment between the last two touch points, so a fast finger leaves a
// closed line and not separate dots. The canvas is not cleared here: the trail grows until the
// stroke is lost or ends.
void HairDesignBase::Draw_Line() {
    if (!brush || !canvas || !currentTouch) return;
    // The canvas, the brush and the targets all live in this layer's space;
    // the touch's GL points are brought into it so that the trail and the
    // end test stay under the finger also while a banner squeezes the scene.
    const engine::Vec2 c = convertToNodeSpace(currentTouch->getLocation());
    const engine::Vec2 p = convertToNodeSpace(currentTouch->getPreviousLocation());
    brush->setColor(engine::Color3B::white());
    // begin() needs the end() below, so the null checks return before it.
    canvas->begin();
    const float d = c.distance(p);
    if (d > 1.f) {
        // With a distance of 3.5, n is 3 and j runs 2, 1, 0, which puts stamps 2, 1 and 0 units
        // from c. Counting down matters: the brush finishes at c, where comb() goes on to test it.
        // A move of 1 or less stamps nothing and leaves the brush at touchPoint.
        const int n = int(d);
        for (int j = n - 1; j >= 0; --j) {
            const float t = float(j) / d;
            brush->setPosition(c.x + (p.x - c.x) * t, c.y + (p.y - c.y) * t);
            canvas->drawNode(brush.get());
        }
    }
    canvas->end();
}

void HairDesignBase::touchesEnded(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    endStroke();
    accessoryTouchEnded();

    // An unfinished stroke is dropped: the stage waits at its start again.
    if (isOdd(hairDesignFlag) && hairDesignFlag > 0 && hairDesignFlag <= kRollBackLimit) {
        --hairDesignFlag;
        engine::log("Touch End Reset hair Design Flag :- %d", hairDesignFlag);
    }

    if (dot3Flag > 0 && isOdd(dot3Flag)) {
        // For stage 3 dot3Flag is 5, and (5 + 1) / 2 gives 3. The check on stageCount() keeps
        // completeStage() inside the table.
        const int k = (dot3Flag + 1) / 2;
        if (k <= stageCount()) completeStage(k);
    }
    // Draw_Line() returns at once while this is null, so nothing is drawn from a touch that has
    // ended.
    currentTouch = nullptr;
}

// Resets what belongs to one touch: the button, the trail and the sound flag. The stage flags are
// left to touchesEnded() and touchesCancelled(), which treat a finished stroke differently.
void HairDesignBase::endStroke() {
    if (backMenu) backMenu->setPosition(gridPoint(80, 850));
    if (canvas) canvas->clear(0, 0, 0, 0);
    incorrectSoundFlag = 0;
    objectsMoveTag = 0;
    engine::log("Objects_Move_Tag 2 :- %d", objectsMoveTag);
    engine::log("->applyPosition(POSX*%3.0f, POSY*%3.0f);", touchPoint.x, touchPoint.y);
}

void HairDesignBase::touchesCancelled(const engine::TouchSet& touches) {
    if (!takeTouch(touches)) return;
    // The system took the finger away (a call, the notification shade): the
    // stroke is dropped like a lifted one, but nothing completes; a stage
    // whose end was reached completes on the next lift, as its state says.
    endStroke();
    if (isOdd(hairDesignFlag) && hairDesignFlag > 0 && hairDesignFlag <= kRollBackLimit) --hairDesignFlag;
    currentTouch = nullptr;
}

// --- leaving ------------------------------------------------------------------------------------

void HairDesignBase::method_one(engine::Ref* /*sender*/) {
    if (!m_exit.begin(*this, "back button")) return;
    // What the player hears first: the effects stopped and the click; then
    // the button goes dead, and only then is the mode select built (its
    // set-up talks to the host).
    scenes::leaveWithClick(*this);
    if (backItem) backItem->setEnabled(false);
    engine::Director::instance().replaceScene(LevelScreen::scene());
}

void HairDesignBase::keyBackClicked() {
    if (!m_exit.open(*this, "Back key")) return;
    // The scene is created before m_exit.close(), so when there is none, close() is not called and
    // this screen simply goes on.
    engine::Scene* next = tavolin::createScene("HairStyleSelect");
    if (!next) {
        engine::log("HairDesign: no HairStyleSelect scene to go back to");
        return;
    }
    m_exit.close();
    engine::Director::instance().replaceScene(next);
}

// --- stage completion ------------------------------------------------------------------------

void HairDesignBase::Hide_Intersection() {
    // Moving the boxes away is what switches them off. Until NextStage runs, hairDesignFlag still
    // holds the waiting value of the completed stage, and a dot1 left in place could start that
    // stage again.
    const engine::Vec2 away = gridPoint(kParkGrid, kParkGrid);
    for (VyrImage* node : {arrowIntersect, dot1, dot2, dot3})
        if (node) node->setPosition(away);
}

// k counts from 1, so its row is at k - 1. Both target flags are cleared before the steps run, so
// one finished stroke completes its stage once.
void HairDesignBase::completeStage(int k) {
    const StageRow& row = m_design->stages[std::size_t(k - 1)];
    dot2Flag = 0;
    dot3Flag = 0;
    Hide_Intersection();
    engine::log("intersected 3");
    engine::log(hasOp(row.now, Op::CombMove) ? "comb move" : "Do Action");

    // Cleared once per stage and not per group, because an arrow step in `now` must still be known
    // when NextStage runs in `later`.
    m_arrowOnItsWay = false;
    if (k == stageCount()) hairDesignFlag = 2 * k;  // no stage can open again
    runGroup(row.now, k);

    // A row without a delay schedules nothing, so its `now` steps are all that happens. With a
    // delay, timer 0 selects completedMethod() and other numbers select a Hair_Comb method.
    if (row.delay > 0.f) {
        const engine::TimerFn fn = row.timer ? engine::timerFn(kCombTimers[row.timer]) : completedMethod();
        scheduleOnce(fn, row.delay);
    }
}

// Finds the row by its timer number, which need not match its position. A match at index 2 means k
// = 3, and hairDesignFlag must then be 4. The check stops a late timer from replaying steps after
// the game has moved on. A number with no matching row does nothing.
void HairDesignBase::runTimer(int timer) {
    const auto& stages = m_design->stages;
    for (std::size_t i = 0; i < stages.size(); ++i) {
        if (stages[i].timer != timer || stages[i].delay <= 0.f) continue;
        const int k = int(i) + 1;
        // Only the stage just completed is waiting for its timer.
        if (hairDesignFlag != 2 * k - 2) {
            engine::log("HairDesign: Hair_Comb%d fired at stage value %d; ignored", timer, hairDesignFlag);
            return;
        }
        runGroup(stages[i].later, k);
        return;
    }
}

// The scheduled call carries only a float, so a separate method per timer supplies the number that
// leads back to its row.
void HairDesignBase::Hair_Comb2(float) { runTimer(2); }
void HairDesignBase::Hair_Comb3(float) { runTimer(3); }
void HairDesignBase::Hair_Comb4(float) { runTimer(4); }
void HairDesignBase::Hair_Comb5(float) { runTimer(5); }
void HairDesignBase::Hair_Comb6(float) { runTimer(6); }
void HairDesignBase::Hair_Comb7(float) { runTimer(7); }
void HairDesignBase::Hair_Comb8(float) { runTimer(8); }
void HairDesignBase::Hair_Comb9(float) { runTimer(9); }
void HairDesignBase::Hair_Comb10(float) { runTimer(10); }
void HairDesignBase::Hair_Comb11(float) { runTimer(11); }
void HairDesignBase::Hair_Comb12(float) { runTimer(12); }
void HairDesignBase::Hair_Comb13(float) { runTimer(13); }

void HairDesignBase::runGroup(const Group& group, int k) {
    // The first comb step of a group stops whatever the comb was still doing, and later ones in
    // the same group do not. A move and a turn listed together therefore play at the same time.
    m_combStoppedInGroup = false;
    for (const Step& step : group) {
        // End closes the list early: entries after it are not run.
        if (step.op == Op::End) break;
        runStep(step, k);
    }
}

void HairDesignBase::runStep(const Step& step, int k) {
    // Row k-1 is the completed stage, row k (when there is one) the next.
    const auto& stages = m_design->stages;
    const StageRow* next = std::size_t(k) < stages.size() ? &stages[std::size_t(k)] : nullptr;

    switch (step.op) {
        case Op::End:
            break;
        case Op::HairPicture:
            showHairPicture(step.number);
            break;
        case Op::HairFrames:
            playHairFrames(step.number, step.count, step.seconds);
            break;
        case Op::Appreciation:
            Appreciation_Sound();
            break;
        case Op::Burst:
            burst();
            break;
        case Op::CombMove:
        case Op::CombTurn:
        case Op::CombAway: {
            if (!combSprite) break;
            if (!m_combStoppedInGroup) {
                combSprite->stopAllActions();
                m_combStoppedInGroup = true;
            }
            engine::Action* action = nullptr;
            if (step.op == Op::CombMove) {
                action = engine::MoveTo::create(step.seconds, gridPoint(step.at.x, step.at.y));
            } else if (step.op == Op::CombTurn) {
                action = engine::RotateTo::create(step.seconds, step.angle);
            } else {
                // The comb is hidden before it is moved, so the jump to its parking place is not
                // seen. That place is given in plain points, while CombMove's target goes through
                // gridPoint().
                action = engine::Sequence::create({engine::ScaleTo::create(step.seconds, 0.f), engine::Hide::create(),
                                                   engine::Place::create({kCombParkPoints, kCombParkPoints})});
            }
            if (action) combSprite->runAction(action);
            break;
        }
        case Op::ArrowGlide:
        case Op::ArrowGlideFrom0:
        case Op::ArrowTurn:
            if (!next || !arrowSprite) break;
            if (step.op == Op::ArrowGlideFrom0) arrowSprite->setRotation(0.f);
            // ArrowTurn jumps to the next stage's place and turns there, while the two glides
            // travel from the old place. ArrowGlideFrom0 also begins its turn at 0 instead of the
            // arrow's present angle.
            placeArrow(next->arrow, step.op == Op::ArrowTurn, true);
            // Tells NextStage to leave the arrow alone. Its placeArrow() call would stop the
            // running motion and snap the arrow into its final pose.
            m_arrowOnItsWay = true;
            break;
        case Op::ArrowShrink:
            if (arrowSprite) arrowSprite->runAction(engine::ScaleTo::create(step.seconds, 0.f));
            break;
        case Op::NextStage:
            if (!next) break;
            placeTargets(*next);
            if (!m_arrowOnItsWay && arrowSprite) placeArrow(next->arrow, true, false);
            m_arrowOnItsWay = false;
            // Opens the next stage for comb(): after stage 3 the flag becomes 6, the waiting value
            // of stage 4. After the last stage `next` is null, and completeStage() has already set
            // the flag.
            hairDesignFlag = 2 * k;
            break;
    }
}

// The two switches choose the motion. Position without turn sets the whole pose at once, position
// with turn jumps and then rotates, and turn without position glides and rotates together. Running
// actions are stopped first, or an older glide would keep overwriting the new position.
void HairDesignBase::placeArrow(const ArrowPose& pose, bool movePosition, bool turn) {
    if (!arrowSprite) return;
    arrowSprite->stopAllActions();
    arrowSprite->imageChange(arrowPicture(pose));
    arrowSprite->setFlipX(flipsX(pose.flip));
    arrowSprite->setFlipY(flipsY(pose.flip));
    const engine::Vec2 at = gridPoint(pose.at.x, pose.at.y);
    if (movePosition) arrowSprite->setPosition(at);
    if (!turn) {
        arrowSprite->setRotation(pose.rotation);
        return;
    }
    engine::FiniteTimeAction* rotate = engine::RotateTo::create(kArrowGlideSeconds, pose.rotation);
    if (movePosition) {
        arrowSprite->runAction(rotate);
    } else {
        arrowSprite->runAction(engine::Spawn::create({engine::MoveTo::create(kArrowGlideSeconds, at), rotate}));
    }
}

void HairDesignBase::placeTargets(const StageRow& row) {
    if (arrowIntersect) {
        arrowIntersect->setPosition(gridPoint(row.path.at.x, row.path.at.y));
        arrowIntersect->setRotation(row.path.rotation);
        const PathScale& s = row.path.scale;
        // The basis decides how the path box follows the screen. Axes stretches width and height
        // separately, while UniformX and Grid apply one factor to both and ignore s.y. The box
        // must fit the drawn path, since comb() drops a stroke that leaves it.
        switch (s.basis) {
            case ScaleBasis::Axes:
                arrowIntersect->setScaleX(s.x * fx());
                arrowIntersect->setScaleY(s.y * fy());
                break;
            case ScaleBasis::UniformX:
                arrowIntersect->setScale(s.x * fx());
                break;
            case ScaleBasis::Grid:
                arrowIntersect->setScale(s.x * gridScale());
                break;
        }
    }
    if (dot1) dot1->setPosition(gridPoint(row.dot1.x, row.dot1.y));
    if (dot2) dot2->setPosition(gridPoint(row.dot2.x, row.dot2.y));
    if (dot3) dot3->setPosition(gridPoint(row.dot3.x, row.dot3.y));
}

void HairDesignBase::showHairPicture(int n) {
    if (!hairSprite) return;
    // A frame animation still running would put its own picture back.
    hairSprite->stopActionByTag(kHairAnimationTag);
    hairSprite->imageChange(hairPictureName(n));
}

void HairDesignBase::playHairFrames(int first, int count, float seconds) {
    if (!hairSprite) return;
    VyrArray* names = VyrArray::create();
    for (int n = first; n < first + count; ++n)
        names->setObject(VyrString::stringWithFormat("%s", hairPictureName(n).c_str()));
    frameArray = names;
    hairSprite->stopActionByTag(kHairAnimationTag);
    engine::Animate* animate = VyrFrameAnimation::applyFrame(seconds, names);
    // Every picture missing: the hair stays as it is.
    if (!animate || animate->getAnimation()->getFrameCount() == 0) return;
    // The tag lets the next picture or animation stop this one alone, without ending other actions
    // on the hair.
    animate->setTag(kHairAnimationTag);
    hairSprite->runAction(animate);
}

// The burst appears where the arrow is at that moment. Step order therefore matters: before an
// ArrowTurn it shows at the finished stroke, after it at the next stage's arrow.
void HairDesignBase::burst() {
    if (!styleParticle || !arrowSprite) return;
    styleParticle->setPosition(arrowSprite->getPosition());
    styleParticle->resetSystem();
}

void HairDesignBase::Appreciation_Sound() {
    if (appreciationIndex < 0 || appreciationIndex >= kAppreciationCount) return;
    VyrSound::playEffect(kAppreciationSounds[appreciationIndex]);
    // Moves to the next sound and wraps, so the six clips play in the order 0 to 5 and then start
    // at 0 again.
    appreciationIndex = appreciationIndex + 1 < kAppreciationCount ? appreciationIndex + 1 : 0;
}

// --- the end of a design ---------------------------------------------------------------------

void HairDesignBase::celebrateDesign() {
    // This has to come first, or it would cut off the two sounds started below.
    VyrSound::stopAllEffects();
    VyrSound::playEffect("hey nice hair style.ogg");
    VyrSound::playEffect("Partical_Hair style view.ogg");
    if (completeParticle) completeParticle->resetSystem();
    VyrTimer::VyrScheduleOnce(this, &HairDesignBase::Show_ClipArt, kClipArtDelay);
}

void HairDesignBase::Show_ClipArt(float) {
    VyrSound::playEffect("Scroll Up and Down.ogg");
    // 99 is odd, so the start test in comb() fails whatever `bound` is. The path test stays off as
    // long as `bound` is not above 99.
    hairDesignFlag = 99;
    if (completeParticle) completeParticle->stopSystem();
    if (accessoryPanelSprite) {
        accessoryPanelSprite->stopAllActions();
        accessoryPanelSprite->runAction(engine::MoveTo::create(kPanelSlideSeconds, gridPoint(170, 512)));
    }
    if (clipArtPanelMenu) {
        // The slide runs on the menu and the pulse below on its item. They are separate nodes, so
        // stopping the menu's actions does not end the pulse.
        clipArtPanelMenu->stopAllActions();
        clipArtPanelMenu->runAction(engine::MoveTo::create(kPanelSlideSeconds, gridPoint(160, 512)));
    }
    if (clipArtPanelItem) {
        // Drawn once and built into the repeated sequence, so the rhythm stays constant: r = 0.4
        // gives a wait of 2.4 s and a pulse of 1 + 1 s, 4.4 s in all. The sequence ends at fx()
        // and fy(), so the button does not grow from one round to the next.
        const float r = engine::Random::nextUnit();
        engine::ActionInterval* pulse =
            engine::Sequence::create({engine::DelayTime::create(kPulseWait + r),
                                      engine::ScaleTo::create(kPulseHalfSeconds, 1.2f * fx(), 1.2f * fy()),
                                      engine::ScaleTo::create(kPulseHalfSeconds, fx(), fy())});
        clipArtPanelItem->runAction(engine::RepeatForever::create(pulse));
    }
}

}  // namespace tavolin
