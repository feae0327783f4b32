#pragma once
// Hair design 6: the design scene with the pictures and stages of design 6
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign6 : public HairDesignBase {
public:
    HairDesign6() : HairDesignBase(6) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign6* create();
    /// The celebration, after the last stage's delay.
    void HairDesign6_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign6"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign6::HairDesign6_Completed);
    }
};

}  // namespace tavolin
