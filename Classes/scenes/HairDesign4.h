#pragma once
// Hair design 4: the design scene with the pictures and stages of design 4
// (its rows in HairDesignTables.h).

#include <string>

#include "scenes/HairDesignBase.h"

namespace tavolin {

class HairDesign4 : public HairDesignBase {
public:
    HairDesign4() : HairDesignBase(4) {}
    /// A new scene holding the design; nullptr when its layer cannot be set up.
    [[nodiscard]] static engine::Scene* scene();
    /// The design's layer, set up; nullptr when the set-up fails.
    [[nodiscard]] static HairDesign4* create();
    /// The celebration, after the last stage's delay.
    void HairDesign4_Completed(float dt);
    [[nodiscard]] std::string typeName() const override { return "HairDesign4"; }

protected:
    [[nodiscard]] engine::TimerFn completedMethod() const override {
        return engine::timerFn(&HairDesign4::HairDesign4_Completed);
    }
};

}  // namespace tavolin
