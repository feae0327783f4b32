/*
 * Builds design 1's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign1.h"

namespace tavolin {

engine::Scene* HairDesign1::scene() { return scenes::sceneOf<HairDesign1>(); }

HairDesign1* HairDesign1::create() { return scenes::createLayer<HairDesign1>(); }

void HairDesign1::HairDesign1_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
