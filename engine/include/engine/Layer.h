#pragma once
// Layers: full-window nodes that can take touches (as sets or one by one)
// and the Back key. A touch-enabled layer registers when it enters the
// running scene (before its children, so a child handler of equal priority
// is served first) and unregisters when it leaves.

#include "engine/Node.h"
#include "engine/Touch.h"

namespace engine {

enum class TouchMode { AllAtOnce, OneByOne };

class Layer : public Node, public TargetedTouchDelegate, public StandardTouchDelegate, public KeypadDelegate {
public:
    [[nodiscard]] static Layer* create();
    Layer();
    /// Window-sized, anchor (0.5, 0.5), placed by its lower-left corner.
    [[nodiscard]] virtual bool init();

    void setTouchEnabled(bool enabled);
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    /// How registerWithTouchDispatcher registers (default AllAtOnce: sets).
    void setTouchMode(TouchMode mode) { m_touchMode = mode; }
    void setTouchPriority(int priority) { m_touchPriority = priority; }
    [[nodiscard]] int getTouchPriority() const { return m_touchPriority; }
    /// Registers with the Director's touch dispatcher; menus override it.
    virtual void registerWithTouchDispatcher();
    virtual void unregisterWithTouchDispatcher();

    void setKeypadEnabled(bool enabled);
    [[nodiscard]] bool isKeypadEnabled() const { return m_keypadEnabled; }

    bool touchBegan(Touch* touch) override {
        (void)touch;
        return false;
    }

    void onEnter() override;
    void onExit() override;
    [[nodiscard]] std::string typeName() const override { return "Layer"; }

protected:
    bool m_touchEnabled = false;
    bool m_keypadEnabled = false;
    TouchMode m_touchMode = TouchMode::AllAtOnce;
    int m_touchPriority = 0;
    bool m_registered = false;
};

/// A layer filled with one colour.
class LayerColor : public Layer {
public:
    [[nodiscard]] static LayerColor* create(Color4B color);
    [[nodiscard]] static LayerColor* create(Color4B color, float width, float height);
    [[nodiscard]] bool initWithColor(Color4B color, float width, float height);
    void draw(Renderer& renderer, const AffineTransform& transform) override;
    [[nodiscard]] std::string typeName() const override { return "LayerColor"; }
};

}  // namespace engine
