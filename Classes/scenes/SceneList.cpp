#include "app/SceneRegistry.h"

namespace tavolin {

// Every scene class of the game, by its class name. Each scene unit adds its
// line here as it lands.
void registerAllScenes() {}

}  // namespace tavolin
