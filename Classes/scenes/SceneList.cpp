#include "app/SceneRegistry.h"
#include "scenes/Hair_Spa.h"

namespace tavolin {

// Every scene class of the game, by its class name. Each scene unit adds its
// line here as it lands.
void registerAllScenes() {
    registerScene("Hair_Spa", &Hair_Spa::scene);
}

}  // namespace tavolin
