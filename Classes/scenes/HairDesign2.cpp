#include "scenes/HairDesign2.h"

engine::Scene* HairDesign2::scene() { return scenes::sceneOf<HairDesign2>(); }

HairDesign2* HairDesign2::create() { return scenes::createLayer<HairDesign2>(); }

void HairDesign2::HairDesign2_Completed(float) { celebrateDesign(); }
