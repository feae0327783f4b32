/*
 * Turns a list of picture names into one animate action, adding frames in list order and skipping
 * what it cannot use.
 */
#include "kit/VyrFrameAnimation.h"

#include "engine/Array.h"
#include "engine/Log.h"
#include "engine/StringObject.h"

namespace tavolin {

engine::Animate* VyrFrameAnimation::applyFrame(float delay, engine::Array* array) {
    if (!array) {
        engine::log("VyrFrameAnimation::applyFrame: no picture list");
        return nullptr;
    }
    engine::Animation* animation = engine::Animation::create(delay);
    for (engine::Ref* object : *array) {
        // The cast gives null for a null element as well as for another type, so both end in the
        // log branch.
        if (auto* name = dynamic_cast<engine::StringObject*>(object)) {
            // A missing picture is left out of the animation; the cache logs it.
            (void)animation->addSpriteFrameWithFileName(name->getString());
        } else {
            engine::log("VyrFrameAnimation::applyFrame: an element that is not a picture name was skipped");
        }
    }
    return engine::Animate::create(animation);
}

}  // namespace tavolin
