#pragma once
// The mode select: the hair spa or hair styling. Two large buttons slide in
// from opposite sides and pulse in turn; the chosen one turns over like a
// card and the next scene follows 2 s later. A back button (and the Back
// key) return to the main menu at once.

#include <string>

#include "engine/Geometry.h"
#include "scenes/MenuSceneBase.h"

namespace engine {
class ParticleSystem;
class Ref;
class Scene;
}  // namespace engine

namespace tavolin {

class VyrButton;
class VyrButtonImage;

class LevelScreen : public MenuSceneBase {
public:
    /// A new scene holding one new LevelScreen layer (autoreleased); nullptr
    /// when the layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The layer after its set-up (autoreleased), or nullptr.
    [[nodiscard]] static LevelScreen* create();

    bool init() override;

    /// The spa button: burst, turn-over, the spa 2 s later.
    void Spaview(engine::Ref* sender);
    void Spaview_Action(float dt);
    /// The style button: the same towards the hair style select.
    void HairStyle(engine::Ref* sender);
    void HairStyle_Action(float dt);
    /// The back button: the main menu at once.
    void Back_Action(engine::Ref* sender);
    /// Every 2 s: one of the two big buttons pulses, spa first.
    void function_random_effect(float dt);

    void keyBackClicked() override;

    [[nodiscard]] std::string typeName() const override { return "LevelScreen"; }

    /// Bursts at the chosen button; nullptr when its definition could not be read.
    engine::ParticleSystem* selectParticle = nullptr;
    VyrButtonImage* backItem = nullptr;
    VyrButton* backMenu = nullptr;
    VyrButtonImage* spaItem = nullptr;
    VyrButton* spaMenu = nullptr;
    VyrButtonImage* styleItem = nullptr;
    VyrButton* styleMenu = nullptr;
    /// 1 = the spa button pulses next, 2 = the style button.
    int pulseTurn = 0;

private:
    /// The chosen button bursts and turns over; both stop answering.
    void choose(VyrButtonImage* chosenItem, VyrButton* chosenMenu, VyrButtonImage* otherItem, VyrButton* otherMenu);
};

}  // namespace tavolin
