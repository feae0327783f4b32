/*
 * Builds design 6's scene and layer through shared templates; its timed completion step runs
 * celebrateDesign.
 */
#include "scenes/HairDesign6.h"

namespace tavolin {

engine::Scene* HairDesign6::scene() { return scenes::sceneOf<HairDesign6>(); }

HairDesign6* HairDesign6::create() { return scenes::createLayer<HairDesign6>(); }

void HairDesign6::HairDesign6_Completed(float) { celebrateDesign(); }

}  // namespace tavolin
