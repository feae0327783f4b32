/*
 * Builds design 3's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign3.h"

namespace tavolin {

engine::Scene* HairDesign3::scene() { return scenes::sceneOf<HairDesign3>(); }

HairDesign3* HairDesign3::create() { return scenes::createLayer<HairDesign3>(); }

void HairDesign3::HairDesign3_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
