#pragma once
// The hair style select: six design buttons in two rows of three, each
// starting its design scene 1 s after the tap; all six are always open. A
// back button (and the Back key) return to the mode select.

#include <array>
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

class HairStyleSelect : public MenuSceneBase {
public:
    /// Number of hair designs, and of buttons.
    static constexpr int kDesignCount = 6;

    /// A new scene holding one new HairStyleSelect layer (autoreleased);
    /// nullptr when the layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The layer after its set-up (autoreleased), or nullptr.
    [[nodiscard]] static HairStyleSelect* create();

    bool init() override;

    /// Design button N: burst, turn-over, the others dimmed, design N 1 s later.
    void Hair_Design1(engine::Ref* sender);
    void Hair_Design2(engine::Ref* sender);
    void Hair_Design3(engine::Ref* sender);
    void Hair_Design4(engine::Ref* sender);
    void Hair_Design5(engine::Ref* sender);
    void Hair_Design6(engine::Ref* sender);
    /// All six design buttons answer (b) or not.
    void Design_Buttons(bool b);
    /// Opens the design chosen last.
    void Transition_Design(float dt);
    /// The back button: the mode select.
    void Back_button(engine::Ref* sender);
    /// Nothing: the buttons have no idle effect here.
    void random_Effect(float dt);

    /// Keeps the finger's place and logs it as two plain numbers.
    void touchesEnded(const engine::TouchSet& touches) override;
    void keyBackClicked() override;

    [[nodiscard]] std::string typeName() const override { return "HairStyleSelect"; }

    /// Bursts at the chosen button; nullptr when its definition could not be read.
    engine::ParticleSystem* selectParticle = nullptr;
    /// Design button N is designItem[N] in designMenu[N]; index 0 is unused.
    std::array<VyrButtonImage*, kDesignCount + 1> designItem{};
    std::array<VyrButton*, kDesignCount + 1> designMenu{};
    VyrButtonImage* backItem = nullptr;
    VyrButton* backMenu = nullptr;
    /// 1 to 6, the design chosen last (0 before any choice).
    int selectedDesign = 0;

private:
    void chooseDesign(int design);
};

}  // namespace tavolin
