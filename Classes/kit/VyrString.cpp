/*
 * Creates reference-counted strings through two factories that differ in who must release the
 * result.
 */
#include "kit/VyrString.h"

#include <cstdarg>
#include <utility>

#include "engine/Log.h"

namespace tavolin {

VyrString* VyrString::stringWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = engine::formatText(format, args);
    va_end(args);
    return engine::autoreleased(new VyrString(std::move(text)));
}

// Unlike stringWithFormat, nothing autoreleases this object, so it leaks unless released.
VyrString* VyrString::string(const std::string& text) { return new VyrString(text); }

}  // namespace tavolin
