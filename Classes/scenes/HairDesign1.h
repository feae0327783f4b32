#pragma once
// Hair design 1: the design scene with the pictures and stages of design 1
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign1 : public HairDesignBase {
public:
    HairDesign1() : HairDesignBase(1) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign1* create();
    /// The celebration, after the last stage's delay.
    void HairDesign1_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign1"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign1::HairDesign1_Completed);
    }
};

}  // namespace tavolin
