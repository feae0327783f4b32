#pragma once
// Probes for the touch-menu tests: a scene layer that listens to touch sets
// (as the game's scenes do) and a one-touch handler that claims every touch
// at a chosen priority.

#include <gtest/gtest.h>

#include "engine/Layer.h"
#include "engine/Touch.h"

namespace gametest {

/// Counts the touch sets a scene layer receives.
class SetListener : public engine::Layer {
public:
    static SetListener* create() {
        auto* layer = new SetListener();
        EXPECT_TRUE(layer->init());
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    void touchesBegan(const engine::TouchSet& touches) override { began += int(touches.size()); }
    void touchesEnded(const engine::TouchSet& touches) override { ended += int(touches.size()); }
    int began = 0;
    int ended = 0;
};

/// Claims and swallows every touch at `priority`.
class Claimer : public engine::Layer {
public:
    static Claimer* create(int priority) {
        auto* layer = new Claimer();
        EXPECT_TRUE(layer->init());
        layer->setTouchMode(engine::TouchMode::OneByOne);
        layer->setTouchPriority(priority);
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    bool touchBegan(engine::Touch*) override {
        ++claimed;
        return true;
    }
    int claimed = 0;
};

}  // namespace gametest
