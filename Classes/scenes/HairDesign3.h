#pragma once
// Hair design 3: the design scene with the pictures and stages of design 3
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign3 : public HairDesignBase {
public:
    HairDesign3() : HairDesignBase(3) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign3* create();
    /// The celebration, after the last stage's delay.
    void HairDesign3_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign3"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign3::HairDesign3_Completed);
    }
};

}  // namespace tavolin
