#include "kit/VyrArray.h"

#include "engine/Log.h"

namespace tavolin {

VyrArray* VyrArray::create() { return engine::autoreleased(new VyrArray()); }

VyrArray* VyrArray::fromList(engine::Ref* first, const std::vector<engine::Ref*>& rest) {
    if (!first) return nullptr;
    VyrArray* array = create();
    for (engine::Ref* object : vyr_detail::firstThenUntilNull(first, rest)) array->addObject(object);
    return array;
}

engine::Ref* VyrArray::fetchObject(unsigned int index) const {
    // The engine array checks the range itself: it logs the assertion and
    // gives nullptr rather than reading past the end.
    return objectAtIndex(index);
}

}  // namespace tavolin
