/*
 * Holds float, bool, 32-bit integer and string values by key in memory and saves them as one XML
 * file. The getters, the setters and flush first pass through ensureLoaded, which fixes the path
 * and reads the file on first use. The typed setters share set, which changes only the map, so
 * nothing reaches the disk until flush writes the whole map out. Reading never fails: a key that
 * is absent or holds an unsuitable kind gives the caller's default. An installed observer hears of
 * each accepted set and each flush before it takes effect.
 */
#include "engine/KeyValueStore.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/FileSystem.h"
#include "engine/FloatText.h"
#include "engine/Log.h"

namespace engine {

// --- constants -----------------------------------------------------------------

namespace {
constexpr const char* kRootElement = "store";
constexpr const char* kKeyAttribute = "key";
constexpr const char* kFloatElement = "float";
constexpr const char* kBoolElement = "bool";
constexpr const char* kIntElement = "int";
constexpr const char* kStringElement = "string";
// Texts are written into this attribute: an attribute keeps every character,
// where element text loses CR (read back as LF) and a text of blanks alone.
// Element text is still read, as older files hold texts that way.
constexpr const char* kValueAttribute = "value";

// --- internal functions -----------------------------------------------------------

/// Shortest text that reads back as the same float: 0.91, not 0.910000.
std::string floatText(float value) {
    return shortestFloatText(value);
}

/// A float as people read it in a trace: six significant digits, so the
/// 0.90999997 that 90 / 100 + 0.01 rounds to reads 0.91. The file keeps the
/// exact text above.
std::string traceText(float value) {
    // The longest %g text for a float, such as -3.40282e+38, has 12 characters, so 32 bytes leave
    // ample room.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", double(value));
    return buffer;
}

std::optional<float> parseFloat(const char* text) {
    return parseFloatText(text);
}

// The whole text must be one number that fits: "12" gives 12, while "", " 12", "+12", "12a" and
// "2147483648" give nothing.
std::optional<std::int32_t> parseInt(const char* text) {
    std::int32_t value = 0;
    const char* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value);
    if (result.ec != std::errc() || result.ptr != end) return std::nullopt;
    return value;
}

/// A key as a log line can show it: control characters as \xNN, at most 64 bytes.
std::string printable(const std::string& text) {
    // Counts bytes taken from the key, before escaping turns a control byte into four characters.
    constexpr std::size_t kMaxShown = 64;
    std::string out;
    for (std::size_t i = 0; i < text.size() && i < kMaxShown; ++i) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the c < 0x20 test,
        // so UTF-8 letters would come out escaped.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > kMaxShown) out += "...";
    return out;
}

// Only these two exact spellings count; "True" or "1" gives nothing, and load then skips the
// entry.
std::optional<bool> parseBool(const char* text) {
    if (std::strcmp(text, "true") == 0) return true;
    if (std::strcmp(text, "false") == 0) return false;
    return std::nullopt;
}
}  // namespace

// --- public functions ---------------------------------------------------------------

std::string formatStoreEvent(const StoreEvent& event) {
    if (event.kind == StoreEvent::Kind::Flush) return "store: flush";
    // The value arrives already formatted by set, with strings in quotes, as in: store: name =
    // "Bob".
    return "store: " + event.key + " = " + event.value;
}

KeyValueStore& KeyValueStore::instance() {
    static KeyValueStore store;
    return store;
}

// The setter's parameter type decides the kind stored: setFloatForKey("a", 1) keeps a float, and
// getIntegerForKey("a", 7) then returns 7.
bool KeyValueStore::setFloatForKey(const std::string& key, float value) { return set(key, value); }

float KeyValueStore::getFloatForKey(const std::string& key, float defaultValue) {
    ensureLoaded();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    if (const auto* f = std::get_if<float>(&it->second)) return *f;
    // The one place where a getter converts between kinds. Integers beyond 2^24 may round:
    // 16777217 reads as 16777216.
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return static_cast<float>(*i);
    return defaultValue;
}

bool KeyValueStore::setBoolForKey(const std::string& key, bool value) { return set(key, value); }

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) {
    ensureLoaded();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    // Null when the key holds another kind, so a stored integer 1 is not taken for true.
    const auto* b = std::get_if<bool>(&it->second);
    return b ? *b : defaultValue;
}

bool KeyValueStore::setIntegerForKey(const std::string& key, std::int32_t value) { return set(key, value); }

std::int32_t KeyValueStore::getIntegerForKey(const std::string& key, std::int32_t defaultValue) {
    ensureLoaded();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    // A stored float is not truncated to an integer: 2.0 gives the default here.
    const auto* i = std::get_if<std::int32_t>(&it->second);
    return i ? *i : defaultValue;
}

bool KeyValueStore::setStringForKey(const std::string& key, const std::string& value) { return set(key, value); }

std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& defaultValue) {
    ensureLoaded();
    const auto it = m_values.find(key);
    if (it == m_values.end()) return defaultValue;
    const auto* s = std::get_if<std::string>(&it->second);
    return s ? *s : defaultValue;
}

// Looks at the key alone, whatever its kind, so it can be true while a typed getter still returns
// its default.
bool KeyValueStore::hasKey(const std::string& key) {
    ensureLoaded();
    return m_values.count(key) != 0;
}

// Changes memory only; the entry stays in the file until the next successful flush. An absent key
// is no error, and the observer is not told.
void KeyValueStore::removeKey(const std::string& key) {
    ensureLoaded();
    m_values.erase(key);
}

bool KeyValueStore::flush() {
    ensureLoaded();
    // Sent before the write, so the event marks an attempt and appears even when the write then
    // fails.
    if (m_observer) m_observer(StoreEvent{StoreEvent::Kind::Flush, {}, {}});

    pugi::xml_document doc;
    // XML allows the declaration only at the very start, so it goes in before the root.
    auto declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "utf-8";
    auto root = doc.append_child(kRootElement);
    for (const auto& [key, value] : m_values) {
        pugi::xml_node entry;
        if (const auto* f = std::get_if<float>(&value)) {
            entry = root.append_child(kFloatElement);
            entry.text().set(floatText(*f).c_str());
        } else if (const auto* b = std::get_if<bool>(&value)) {
            entry = root.append_child(kBoolElement);
            entry.text().set(*b ? "true" : "false");
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            entry = root.append_child(kIntElement);
            entry.text().set(std::to_string(*i).c_str());
        } else {
            // A string is the only kind left here. A kind added to Value needs its own branch
            // above, or std::get throws.
            entry = root.append_child(kStringElement);
            entry.append_attribute(kValueAttribute) = std::get<std::string>(value).c_str();
        }
        // Prepended so that the key comes first even where a value attribute exists: <string
        // key="name" value="Bob" />.
        entry.prepend_attribute(kKeyAttribute) = key.c_str();
    }

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    // On failure the map is untouched, so the caller can simply flush again.
    if (!FileSystem::writeFileAtomic(*m_path, std::vector<std::uint8_t>(text.begin(), text.end()))) {
        log("KeyValueStore: cannot write %s", m_path->c_str());
        return false;
    }
    return true;
}

std::string KeyValueStore::filePath() {
    ensureLoaded();
    return *m_path;
}

// Drops unsaved changes and the observer but leaves the file alone. With m_path empty, the next
// access works out the path and loads again.
void KeyValueStore::reset() {
    m_values.clear();
    m_path.reset();
    m_observer = nullptr;
}

// --- internal functions -----------------------------------------------------------

void KeyValueStore::ensureLoaded() {
    // m_path doubles as the "loaded" mark. It is set before load runs, so a failed load is not
    // tried again until reset.
    if (m_path) return;
    m_path = FileSystem::writablePath() + kFileName;
    // What a flush killed half-way left behind; the store itself is whole.
    if (const int stale = FileSystem::removeStaleTemporaries(*m_path); stale > 0)
        log("KeyValueStore: removed %d stale temporary file%s beside %s", stale, stale == 1 ? "" : "s",
            m_path->c_str());
    load();
}

void KeyValueStore::load() {
    m_values.clear();
    // With an error code, exists reports trouble by returning false instead of throwing.
    std::error_code ec;
    const auto bytes = FileSystem::readFile(*m_path);
    if (!bytes) {
        // A first run has no store yet; anything else at that path is a fault.
        if (std::filesystem::exists(*m_path, ec))
            logOnce("store-unreadable:" + *m_path, "KeyValueStore: cannot read " + *m_path + ", starting empty");
        return;
    }

    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(bytes->data(), bytes->size());
    const auto root = doc.child(kRootElement);
    // Both tests are needed: a parse error can leave a partial tree that has a root, and a
    // well-formed file can have a different root.
    if (!parsed || !root) {
        logOnce("store-unreadable:" + *m_path, "KeyValueStore: cannot parse " + *m_path + " (" +
                                                   (parsed ? "no store element" : parsed.description()) +
                                                   "), starting empty");
        return;
    }

    bool skipped = false;
    for (const auto& entry : root.children()) {
        if (entry.type() != pugi::node_element) continue;
        const auto keyAttribute = entry.attribute(kKeyAttribute);
        if (!keyAttribute) {
            skipped = true;
            continue;
        }
        // A key that occurs twice keeps its last readable value, since the branches below assign
        // over the earlier one.
        const std::string key = keyAttribute.value();
        const char* text = entry.text().get();
        const std::string kind = entry.name();
        if (kind == kFloatElement) {
            // Parsed before m_values[key] is touched, as the subscript would create an entry even
            // for unreadable text.
            if (const auto f = parseFloat(text))
                m_values[key] = *f;
            else
                skipped = true;
        } else if (kind == kBoolElement) {
            if (const auto b = parseBool(text))
                m_values[key] = *b;
            else
                skipped = true;
        } else if (kind == kIntElement) {
            if (const auto i = parseInt(text))
                m_values[key] = *i;
            else
                skipped = true;
        } else if (kind == kStringElement) {
            // The attribute wins when an entry has both forms.
            const auto valueAttribute = entry.attribute(kValueAttribute);
            m_values[key] = std::string(valueAttribute ? valueAttribute.value() : text);
        } else {
            skipped = true;
        }
    }
    // One message per load, however many entries were skipped.
    if (skipped) logOnce("store-entries:" + *m_path, "KeyValueStore: skipped unreadable entries in " + *m_path);
}

bool KeyValueStore::set(const std::string& key, Value value) {
    // Must come first: load clears the map, so a value stored before it would be lost.
    ensureLoaded();
    const auto* textValue = std::get_if<std::string>(&value);
    const bool nulInKey = key.find('\0') != std::string::npos;
    // flush hands texts over as C strings, which end at the first NUL: "ab\0cd" would come back as
    // "ab", and a cut key could collide with another. Refusing here keeps both the observer and
    // the map out of it.
    if (nulInKey || (textValue && textValue->find('\0') != std::string::npos)) {
        log("KeyValueStore: refused \"%s\": a NUL character in its %s cannot be kept", printable(key).c_str(),
            nulInKey ? "key" : "text");
        return false;
    }
    if (m_observer) {
        std::string text;
        if (const auto* f = std::get_if<float>(&value)) {
            text = traceText(*f);
        } else if (const auto* b = std::get_if<bool>(&value)) {
            text = *b ? "true" : "false";
        } else if (const auto* i = std::get_if<std::int32_t>(&value)) {
            text = std::to_string(*i);
        } else {
            text = "\"" + std::get<std::string>(value) + "\"";
        }
        // Called before the map changes, so an observer that reads this key still gets the old
        // value.
        m_observer(StoreEvent{StoreEvent::Kind::Set, key, std::move(text)});
    }
    // The move comes last because the code above still reads value.
    m_values[key] = std::move(value);
    return true;
}

}  // namespace engine
