/*
 * An ordered list that retains what it holds: adding retains, removing releases, and the
 * destructor releases whatever is left. Entries are compared by address, and one object may be in
 * the list several times with a retain for each. Lookups return the stored pointer without a
 * further retain.
 */
#include "engine/Array.h"

#include <algorithm>
#include <utility>

#include "engine/Log.h"

namespace engine {

Array* Array::create() { return autoreleased(new Array()); }

Array::~Array() { removeAllObjects(); }

void Array::addObject(Ref* object) {
    // An array that retained itself would keep its own count above zero and never be destroyed.
    if (!object || object == this) {
        log("Array: cannot add %s", object ? "the array to itself" : "a null object");
        return;
    }
    object->retain();
    m_objects.push_back(object);
}

Ref* Array::objectAtIndex(std::size_t index) const {
    if (index >= m_objects.size()) {
        logAssert("index out of range in objectAtIndex(" + std::to_string(index) + "), count " +
                      std::to_string(m_objects.size()),
                  __FILE__, __func__, __LINE__);
        return nullptr;
    }
    return m_objects[index];
}

std::size_t Array::indexOfObject(const Ref* object) const {
    const auto it = std::find(m_objects.begin(), m_objects.end(), object);
    return it == m_objects.end() ? kNotFound : static_cast<std::size_t>(it - m_objects.begin());
}

// Takes out just the first match; an object that is not in the list is ignored.
void Array::removeObject(Ref* object) {
    const std::size_t index = indexOfObject(object);
    if (index != kNotFound) removeObjectAtIndex(index);
}

void Array::removeObjectAtIndex(std::size_t index) {
    if (index >= m_objects.size()) {
        log("Array: no object at index %zu (count %zu)", index, m_objects.size());
        return;
    }
    Ref* object = m_objects[index];
    // Out of the list before the release: the release may free the object,
    // and its destructor may look at this array.
    m_objects.erase(m_objects.begin() + static_cast<std::ptrdiff_t>(index));
    object->release();
}

void Array::removeAllObjects() {
    // The member list is emptied before the releases, so a destructor that changes this array
    // cannot upset the loop.
    std::vector<Ref*> objects = std::exchange(m_objects, {});
    for (Ref* object : objects) object->release();
}

}  // namespace engine
