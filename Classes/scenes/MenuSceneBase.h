#pragma once
// What the three menu screens (HelloWorld, LevelScreen, HairStyleSelect)
// share: the stretched background and the twinkling stars under everything,
// the Back key on, the finger's latest place kept in touchPoint, and the
// guard that lets only the first scene change of a frame through.

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "scenes/SceneCommon.h"

namespace engine {
class ParticleSystem;
class Sprite;
}  // namespace engine

namespace tavolin {

class MenuSceneBase : public engine::Layer {
public:
    /// Keep the finger's place; a lift also logs it, for laying out buttons.
    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;

    /// Latest touch location, in this layer's space.
    engine::Vec2 touchPoint;
    /// Window size read at set-up, points.
    engine::Size winSize;
    engine::Sprite* backgroundSprite = nullptr;
    /// nullptr when the particle definition could not be read.
    engine::ParticleSystem* starParticle = nullptr;

protected:
    /// The layer's own set-up, winSize, the Back key, then the background
    /// picture `backgroundFile` and the stars above it. False only when the
    /// engine's layer initialisation fails.
    [[nodiscard]] bool initMenu(const char* backgroundFile);
    /// touchPoint from the first touch of the set; false for an empty set.
    bool storeTouch(const engine::TouchSet& touches) { return scenes::touchInLayer(*this, touches, touchPoint); }

    /// Refuses a second scene change before the first is carried out.
    scenes::SceneExit m_exit;
};

}  // namespace tavolin
