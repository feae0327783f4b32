#include "app/SceneRegistry.h"
#include "scenes/HairDesign1.h"
#include "scenes/HairDesign2.h"
#include "scenes/HairDesign3.h"
#include "scenes/HairDesign4.h"
#include "scenes/HairDesign5.h"
#include "scenes/HairDesign6.h"
#include "scenes/HairStyleSelect.h"
#include "scenes/Hair_Spa.h"
#include "scenes/HelloWorld.h"
#include "scenes/LevelScreen.h"
#include "scenes/SplashActivity.h"

namespace tavolin {

// Every scene class of the game, by its class name. Each scene unit adds its
// line here as it lands.
void registerAllScenes() {
    registerScene("HairDesign1", &HairDesign1::scene);
    registerScene("HairDesign2", &HairDesign2::scene);
    registerScene("HairDesign3", &HairDesign3::scene);
    registerScene("HairDesign4", &HairDesign4::scene);
    registerScene("HairDesign5", &HairDesign5::scene);
    registerScene("HairDesign6", &HairDesign6::scene);
    registerScene("SplashActivity", &SplashActivity::scene);
    registerScene("HelloWorld", &HelloWorld::scene);
    registerScene("LevelScreen", &LevelScreen::scene);
    registerScene("HairStyleSelect", &HairStyleSelect::scene);
    registerScene("Hair_Spa", &Hair_Spa::scene);
}

}  // namespace tavolin
