#pragma once
// Hair design 2: the design scene with the pictures and stages of design 2
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign2 : public HairDesignBase {
public:
    HairDesign2() : HairDesignBase(2) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign2* create();
    /// The celebration, after the last stage's delay.
    void HairDesign2_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign2"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign2::HairDesign2_Completed);
    }
};

}  // namespace tavolin
