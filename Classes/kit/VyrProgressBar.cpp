/*
 * Builds a bar with a single state and then sets its look, fill and place. As there is no second
 * state to switch to, a percentage outside from..to keeps the picture and changes the fill alone.
 */
#include "kit/VyrProgressBar.h"

#include "kit/VyrGrid.h"
#include "kit/VyrProgressTimerMulti.h"

namespace tavolin {

VyrProgressTimerMulti* VyrProgressBar::addProgressBar(const std::string& file, float from, float to, float percentage,
                                                      engine::Vec2 position) {
    VyrProgressTimerMulti* bar = VyrProgressTimerMulti::create();
    bar->addState(from, to, file, 255.f);
    bar->setType(engine::ProgressTimerType::Bar);
    bar->setRotation(90.f);
    bar->setBarChangeRate({1.f, 0.f});
    bar->setMidpoint({1.f, 1.f});
    bar->setPercentage(percentage);
    bar->setScale(gridScale());
    bar->setPosition(position);
    return bar;
}

}  // namespace tavolin
