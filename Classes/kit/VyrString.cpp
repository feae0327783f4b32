#include "kit/VyrString.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

VyrString* VyrString::stringWithFormat(const char* format, ...) {
    std::string text;
    if (format) {
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        const int length = std::vsnprintf(nullptr, 0, format, copy);
        va_end(copy);
        if (length > 0) {
            std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
            std::vsnprintf(buffer.data(), buffer.size(), format, args);
            text.assign(buffer.data(), static_cast<std::size_t>(length));
        }
        va_end(args);
    }
    auto* s = new VyrString(std::move(text));
    s->autorelease();
    return s;
}

VyrString* VyrString::string(const std::string& text) { return new VyrString(text); }
