/*
 * Builds design 5's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign5.h"

namespace tavolin {

engine::Scene* HairDesign5::scene() { return scenes::sceneOf<HairDesign5>(); }

HairDesign5* HairDesign5::create() { return scenes::createLayer<HairDesign5>(); }

void HairDesign5::HairDesign5_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
