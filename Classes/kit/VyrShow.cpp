/*
 * Hands out the engine's own Show action with nothing added.
 */
#include "kit/VyrShow.h"

engine::Show* VyrShow::create() { return engine::Show::create(); }
