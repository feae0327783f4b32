#pragma once
// A text held in a reference-counted object, so that it can live in an
// Array (frame-animation file lists, kit strings).

#include <string>

#include "engine/Ref.h"

namespace engine {

class StringObject : public Ref {
public:
    /// An autoreleased string object holding `text`.
    [[nodiscard]] static StringObject* create(const std::string& text);
    /// An autoreleased string object holding the printf-style formatted text.
    [[nodiscard]] static StringObject* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    /// A string object with one reference owned by the caller (not autoreleased).
    explicit StringObject(std::string text = {});

    /// The text; the pointer stays valid until the next setString() or the
    /// object's destruction.
    [[nodiscard]] const char* getCString() const { return m_text.c_str(); }
    [[nodiscard]] const std::string& getString() const { return m_text; }
    /// Length in bytes.
    [[nodiscard]] std::size_t length() const { return m_text.size(); }
    void setString(const std::string& text) { m_text = text; }
    [[nodiscard]] bool isEqual(const StringObject* other) const { return other && other->m_text == m_text; }

private:
    std::string m_text;
};

}  // namespace engine
