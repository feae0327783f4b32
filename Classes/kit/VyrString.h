#pragma once
// VyrString: a text in a reference-counted object (it can live in a
// VyrArray, e.g. the picture names of a frame animation).

#include <string>

#include "engine/StringObject.h"

namespace tavolin {

class VyrString : public engine::StringObject {
public:
    /// A new autoreleased string of the printf-style formatted text.
    static VyrString* stringWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    /// A new string of `text` with one reference owned by the caller (release it).
    static VyrString* string(const std::string& text);

    explicit VyrString(std::string text = {}) : engine::StringObject(std::move(text)) {}

    /// The text; valid until the next applystring() or the object's end.
    [[nodiscard]] const char* fetchstring() const { return getCString(); }
    void applystring(const std::string& text) { setString(text); }
};

}  // namespace tavolin
