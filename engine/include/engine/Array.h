#pragma once
// An ordered list of reference-counted objects. The array retains what it
// holds and releases it when the object is removed or the array dies, so an
// autoreleased object put in an array stays alive as long as it is in there.

#include <cstddef>
#include <vector>

#include "engine/Log.h"
#include "engine/Ref.h"

namespace engine {

class Array : public Ref {
public:
    using const_iterator = std::vector<Ref*>::const_iterator;
    /// What indexOfObject returns for an object that is not in the array.
    static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

    /// An empty autoreleased array.
    [[nodiscard]] static Array* create();

    /// An empty array with one reference owned by the caller.
    Array() = default;
    ~Array() override;

    /// Appends `object` and retains it. A null object, or the array itself, is
    /// logged and ignored.
    void addObject(Ref* object);
    /// Number of objects held.
    [[nodiscard]] std::size_t count() const { return m_objects.size(); }
    [[nodiscard]] bool empty() const { return m_objects.empty(); }
    /// The object at `index`; nullptr, with an assertion line in the log, for
    /// an index at or past the count. Not retained for the caller.
    [[nodiscard]] Ref* objectAtIndex(std::size_t index) const;
    /// The last object, or nullptr when the array is empty.
    [[nodiscard]] Ref* lastObject() const { return m_objects.empty() ? nullptr : m_objects.back(); }
    [[nodiscard]] bool containsObject(const Ref* object) const { return indexOfObject(object) != kNotFound; }
    /// Index of the first occurrence of `object`, or kNotFound.
    [[nodiscard]] std::size_t indexOfObject(const Ref* object) const;
    /// Removes (and releases) the first occurrence of `object`; nothing when
    /// it is not held.
    void removeObject(Ref* object);
    /// Removes (and releases) the object at `index`; an index past the count
    /// is logged and ignored.
    void removeObjectAtIndex(std::size_t index);
    /// Releases every object; the array is empty afterwards.
    void removeAllObjects();

    /// Iteration over the held objects in order. Do not add or remove while
    /// iterating.
    [[nodiscard]] const_iterator begin() const { return m_objects.begin(); }
    [[nodiscard]] const_iterator end() const { return m_objects.end(); }

private:
    std::vector<Ref*> m_objects;  // each retained
};

/// The objects of `array` that are a T, in order, not retained; every other
/// object is skipped with `skippedLine` in the log. A null array gives none.
template <class T>
[[nodiscard]] std::vector<T*> objectsOfType(const Array* array, const char* skippedLine) {
    std::vector<T*> kept;
    if (!array) return kept;
    for (Ref* object : *array) {
        if (auto* typed = dynamic_cast<T*>(object)) {
            kept.push_back(typed);
        } else {
            logLine(skippedLine);
        }
    }
    return kept;
}

}  // namespace engine
