/*
 * Delegates to the engine's Hide factory; there is no duration or other setting.
 */
#include "kit/VyrHide.h"

engine::Hide* VyrHide::create() { return engine::Hide::create(); }
