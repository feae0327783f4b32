// The accessory branches of the design scene: the panel button and the
// picking, dragging and held edit buttons inside the three touch handlers.
// The accessory phase (hairDesignFlag 99 and 100) builds on these; until it
// does, the panel button slides in after a design and does nothing more.

#include "scenes/HairDesignBase.h"

void HairDesignBase::brooch_panel(engine::Ref* /*sender*/) {}

void HairDesignBase::accessoryTouchBegan() {}

void HairDesignBase::accessoryTouchMoved() {}

void HairDesignBase::accessoryTouchEnded() {}

void HairDesignBase::Clipart_Button_Hide() {}

void HairDesignBase::Clipart_Button_Show() {}
