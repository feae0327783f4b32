/*
 * Builds design 2's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign2.h"

namespace tavolin {

engine::Scene* HairDesign2::scene() { return scenes::sceneOf<HairDesign2>(); }

HairDesign2* HairDesign2::create() { return scenes::createLayer<HairDesign2>(); }

void HairDesign2::HairDesign2_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
