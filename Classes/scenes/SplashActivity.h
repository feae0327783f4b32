#pragma once
// The first screen: the splash picture with a play button painted over it.
// It waits for a tap on the play button (on the finger's lift), starts the
// background music and hands over to the main menu. No timer: it stays until
// that tap.

#include "engine/Geometry.h"
#include "engine/Layer.h"

namespace engine {
class Scene;
class Sprite;
}  // namespace engine

namespace tavolin {

class SplashActivity : public engine::Layer {
public:
    /// A new scene holding one new SplashActivity layer (autoreleased);
    /// nullptr when the layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The layer after its set-up (autoreleased), or nullptr.
    [[nodiscard]] static SplashActivity* create();

    bool init() override;

    void touchesBegan(const engine::TouchSet& touches) override;
    void touchesMoved(const engine::TouchSet& touches) override;
    void touchesEnded(const engine::TouchSet& touches) override;
    void keyBackClicked() override;

    [[nodiscard]] std::string typeName() const override { return "SplashActivity"; }

    /// Latest touch location, in this layer's space.
    engine::Vec2 touchPoint;
    /// Window size read at set-up, points.
    engine::Size winSize;
    engine::Sprite* splashSprite = nullptr;
    /// A plain picture, not a button: the tap is tested against its box.
    engine::Sprite* playSprite = nullptr;
    /// Grid factors fx and fy, read at set-up.
    float scaleX = 0.f;
    float scaleY = 0.f;

private:
    /// Stores the location of (any) one touch of the set in touchPoint.
    void storeTouch(const engine::TouchSet& touches);
};

}  // namespace tavolin
