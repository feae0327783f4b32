#pragma once
// VyrArray: the engine's array with the kit's names. It retains what it holds.

#include <cstddef>

#include "engine/Array.h"
#include "kit/VyrNullTerminated.h"

namespace tavolin {

class VyrArray : public engine::Array {
public:
    /// A new autoreleased array of `first` and the following objects up to
    /// nullptr (`setObjects(a, b, nullptr)`); nullptr when `first` is null.
    template <class... Rest>
    requires vyr_detail::NullTerminatedListOf<engine::Ref, Rest...>
    static VyrArray* setObjects(engine::Ref* first, Rest... rest) {
        return fromList(first, vyr_detail::collectUntilNull<engine::Ref>(rest...));
    }
    /// `setObjects(nullptr)`: no array.
    static VyrArray* setObjects(std::nullptr_t) { return nullptr; }
    /// A new empty autoreleased array.
    [[nodiscard]] static VyrArray* create();

    /// Appends and retains; a null object is logged and ignored.
    void setObject(engine::Ref* object) { addObject(object); }
    [[nodiscard]] unsigned int fetchObjectCount() const { return static_cast<unsigned int>(count()); }
    /// Element i; an index at or past the count writes the range assertion
    /// to the log and gives nullptr.
    [[nodiscard]] engine::Ref* fetchObject(unsigned int index) const;

private:
    static VyrArray* fromList(engine::Ref* first, const std::vector<engine::Ref*>& rest);
};

}  // namespace tavolin
