#include "engine/StringObject.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

namespace engine {

StringObject* StringObject::create(const std::string& text) { return autoreleased(new StringObject(text)); }

StringObject* StringObject::createWithFormat(const char* format, ...) {
    std::string text;
    if (format) {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int n = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (n > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            text.assign(buffer.data(), static_cast<std::size_t>(n));
        }
        va_end(args);
    }
    return create(text);
}

StringObject::StringObject(std::string text) : m_text(std::move(text)) {}

}  // namespace engine
