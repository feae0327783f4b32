/*
 * Helpers that scenes call to place pictures, start particles, read touches and leave. Pictures
 * are placed in grid units, with addBackdrop() passing through addStretchedPicture() to
 * addPicture(), while particle systems are centred from the window size. stretched() hands nullptr
 * through, so a failed particle load reaches the caller as nullptr.
 */
#include "scenes/SceneCommon.h"

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/ParticleSystem.h"
#include "engine/Sprite.h"
#include "engine/Touch.h"
#include "kit/VyrGrid.h"
#include "kit/VyrImage.h"
#include "kit/VyrParticle.h"

namespace tavolin {

namespace scenes {

namespace {

constexpr const char* kStars = "Twinkling_Star.plist";
constexpr const char* kBurst = "level_select.plist";

engine::Vec2 windowCentre() {
    const engine::Size win = engine::Director::instance().getWinSize();
    return {win.width / 2, win.height / 2};
}

}  // namespace

VyrImage* addPicture(engine::Node* parent, const char* file, GridPoint at, int z) {
    VyrImage* image = VyrImage::imageAdd(file);
    image->setPosition(gridPoint(at));
    if (parent) parent->addChild(image, z);
    return image;
}

VyrImage* addStretchedPicture(engine::Node* parent, const char* file, GridPoint at, int z) {
    return stretched(addPicture(parent, file, at, z));
}

void scaleSizes(engine::ParticleSystem& system, float factor) {
    system.setStartSize(system.getStartSize() * factor);
    // Multiplying the marker could give a number that no longer equals it and would then count as
    // a real size.
    if (system.getEndSize() != engine::ParticleDefinition::kSizeSameAsStart)
        system.setEndSize(system.getEndSize() * factor);
    system.setStartSizeVar(system.getStartSizeVar() * factor);
    system.setEndSizeVar(system.getEndSizeVar() * factor);
}

bool touchInLayer(const engine::Layer& layer, const engine::TouchSet& touches, engine::Vec2& point) {
    // The empty test comes first because front() needs an element; a null first touch also counts
    // as none.
    if (touches.empty() || !touches.front()) return false;
    const engine::Vec2 gl = engine::Director::instance().convertToGL(touches.front()->getLocationInView());
    point = layer.convertToNodeSpace(gl);
    return true;
}

// Only asks: m_leaving stays as it is until close() or begin() sets it.
bool SceneExit::open(const engine::Node& scene, const char* by) const {
    if (!m_leaving) return true;
    engine::log("%s: already leaving; %s ignored", scene.typeName().c_str(), by);
    return false;
}

void leaveWithClick(engine::Layer& layer) {
    engine::AudioEngine& audio = engine::AudioEngine::instance();
    // Stopping comes before the click, which would otherwise be cut off with the rest.
    audio.stopAllEffects();
    audio.playEffect("other button.mp3", false);
    layer.setTouchEnabled(false);
    layer.setKeypadEnabled(false);
}

engine::Sprite* addBackdrop(engine::Layer& layer, const char* file) {
    return addStretchedPicture(&layer, file, {kGridWidth / 2, kGridHeight / 2});
}

engine::ParticleSystem* addStars(engine::Layer& layer) {
    const engine::Vec2 centre = windowCentre();
    return stretched(VyrParticle::particleAdd(&layer, kStars, centre.x, centre.y));
}

engine::ParticleSystem* addSelectBurst(engine::Layer& layer, int z) {
    const engine::Vec2 centre = windowCentre();
    // Created without a parent, so it is stopped before it joins the layer at z;
    // LevelScreen::choose() later moves it and restarts it with resetSystem().
    engine::ParticleSystem* burst = stretched(VyrParticle::particleAdd(nullptr, kBurst, centre.x, centre.y));
    if (burst) {
        burst->stopSystem();
        layer.addChild(burst, z);
    }
    return burst;
}

}  // namespace scenes

}  // namespace tavolin
