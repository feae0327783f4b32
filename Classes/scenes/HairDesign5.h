#pragma once
// Hair design 5: the design scene with the pictures and stages of design 5
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign5 : public HairDesignBase {
public:
    HairDesign5() : HairDesignBase(5) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign5* create();
    /// The celebration, after the last stage's delay.
    void HairDesign5_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign5"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign5::HairDesign5_Completed);
    }
};

}  // namespace tavolin
