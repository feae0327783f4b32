/*
 * Builds design 4's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign4.h"

namespace tavolin {

engine::Scene* HairDesign4::scene() { return scenes::sceneOf<HairDesign4>(); }

HairDesign4* HairDesign4::create() { return scenes::createLayer<HairDesign4>(); }

void HairDesign4::HairDesign4_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
