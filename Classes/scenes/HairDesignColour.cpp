// The design scene's colour panel: its set-up (Color_Create, called once by
// the set-up after the character) and, later, its bottles and their tints.

#include "scenes/HairDesignBase.h"

void HairDesignBase::Color_Create() {}
