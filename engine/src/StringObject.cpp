/*
 * Wraps an owned string in an autoreleased object; the format factory builds its text first and
 * then goes through create.
 */
#include "engine/StringObject.h"

#include <cstdarg>
#include <utility>

#include "engine/Log.h"

namespace engine {

StringObject* StringObject::create(const std::string& text) { return autoreleased(new StringObject(text)); }

StringObject* StringObject::createWithFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    return create(text);
}

// Taken by value, then moved into place.
StringObject::StringObject(std::string text) : m_text(std::move(text)) {}

}  // namespace engine
