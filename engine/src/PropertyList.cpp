/*
 * Turns XML property lists into trees of PlistValue, which callers then read by type or by key.
 * load reads an asset's bytes and passes them to parse, which has pugixml build a document and
 * sends the first element under <plist> through a Parser. There value and dict call each other
 * down the tree. The first problem at any depth ends the walk: its message stays in the Parser,
 * empty results travel back up, and parse logs it, so no half-built tree comes out.
 */
#include "engine/PropertyList.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

#include "engine/FileSystem.h"
#include "engine/Log.h"

namespace engine {

// --- constants -------------------------------------------------------------------

namespace {

/// Nesting deeper than this is not a designer file but an attack on the stack.
constexpr int kMaxDepth = 64;

// --- internal functions ------------------------------------------------------------

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

/// The whole (trimmed) text as a finite number, or nothing.
std::optional<double> parseNumber(std::string_view raw) {
    // strtod needs a terminating zero, which a string_view does not promise, hence the copy.
    const std::string text(trim(raw));
    if (text.empty()) return std::nullopt;
    // strtod sets errno but never clears it, so a stale ERANGE would turn down a good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The number must reach the end of the text: for "12px" strtod stops after two of four
    // characters. It also reads "inf" and "nan", which isfinite turns away.
    if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Gives 0 to 63, or -1 for any other character. decodeBase64 deals with spaces and '=' before it
// asks here.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;  // '-' and '_': the URL-safe alphabet some tools write
    if (c == '/' || c == '_') return 63;
    return -1;
}

struct Parser {
    std::string error;  // the first problem found

    // Its result is always empty, so a caller can record the reason and leave in one statement.
    std::optional<PlistValue> fail(const std::string& what) {
        if (error.empty()) error = what;
        return std::nullopt;
    }

    std::optional<PlistValue> value(const pugi::xml_node& node, int depth) {
        // The top element has depth 0 and each array or dict adds one, so depth 64 still passes
        // and 65 fails before recursing further.
        if (depth > kMaxDepth) return fail("nested too deeply");
        const std::string_view name = node.name();
        if (name == "dict") return dict(node, depth);
        if (name == "array") {
            PlistValue out = PlistValue::makeArray();
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                // Stray text between the elements is a node too; it is passed over, not reported.
                if (child.type() != pugi::node_element) continue;
                auto v = value(child, depth + 1);
                if (!v) return std::nullopt;
                out.push(std::move(*v));
            }
            return out;
        }
        if (name == "string") return PlistValue::makeString(node.child_value());
        if (name == "true") return PlistValue::makeBool(true);
        if (name == "false") return PlistValue::makeBool(false);
        if (name == "integer" || name == "real") {
            const auto n = parseNumber(node.child_value());
            // Built by appending: GCC 12 at -O3 takes "<" + text for an overlapping copy.
            if (!n) return fail(std::string("<").append(name).append("> holds '").append(node.child_value()).append("', not a number"));
            if (name == "integer") {
                // Whole numbers in other spellings, such as "3.0" or "1e3", pass; "3.5" does not.
                // The limit lies below 2^53, so a double holds every accepted value exactly and
                // the cast cannot overflow.
                if (*n != std::floor(*n) || std::fabs(*n) > 9.0e15)
                    return fail("<integer> holds '" + std::string(node.child_value()) + "'");
                return PlistValue::makeInteger(static_cast<std::int64_t>(*n));
            }
            return PlistValue::makeReal(*n);
        }
        if (name == "data") {
            auto bytes = PropertyList::decodeBase64(node.child_value());
            if (!bytes) return fail("<data> is not base64");
            return PlistValue::makeData(std::move(*bytes));
        }
        // A date stays as its unchecked text, and callers cannot tell it from a <string>.
        if (name == "date") return PlistValue::makeString(node.child_value());
        return fail("unknown element <" + std::string(name) + ">");
    }

    // Each turn of the loop uses up two elements, a key and its value. A second <key> in the
    // value's place reaches value() and fails as an unknown element.
    std::optional<PlistValue> dict(const pugi::xml_node& node, int depth) {
        PlistValue out = PlistValue::makeDict();
        pugi::xml_node child = node.first_child();
        auto nextElement = [](pugi::xml_node n) {
            while (n && n.type() != pugi::node_element) n = n.next_sibling();
            return n;
        };
        for (child = nextElement(child); child; child = nextElement(child.next_sibling())) {
            if (std::string_view(child.name()) != "key")
                return fail(std::string("<").append(child.name()).append("> where a <key> belongs"));
            std::string key = child.child_value();
            // Moves on to the value; the loop's own step then starts after it, at the next key.
            child = nextElement(child.next_sibling());
            if (!child) return fail("key '" + key + "' has no value");
            auto v = value(child, depth + 1);
            if (!v) return std::nullopt;
            // When a key appears twice the later value wins, in the first one's position.
            out.set(std::move(key), std::move(*v));
        }
        return out;
    }
};

}  // namespace

// --- PlistValue ----------------------------------------------------------------------

PlistValue PlistValue::makeBool(bool value) {
    PlistValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}

// Integers share m_number with reals, so a value beyond 2^53 may be rounded.
PlistValue PlistValue::makeInteger(std::int64_t value) {
    PlistValue v;
    v.m_type = Type::Integer;
    v.m_number = static_cast<double>(value);
    return v;
}

PlistValue PlistValue::makeReal(double value) {
    PlistValue v;
    v.m_type = Type::Real;
    v.m_number = value;
    return v;
}

PlistValue PlistValue::makeString(std::string value) {
    PlistValue v;
    v.m_type = Type::String;
    v.m_text = std::move(value);
    return v;
}

PlistValue PlistValue::makeData(std::vector<std::uint8_t> bytes) {
    PlistValue v;
    v.m_type = Type::Data;
    v.m_bytes = std::move(bytes);
    return v;
}

PlistValue PlistValue::makeArray() {
    PlistValue v;
    v.m_type = Type::Array;
    return v;
}

PlistValue PlistValue::makeDict() {
    PlistValue v;
    v.m_type = Type::Dict;
    return v;
}

// Text follows the same rules as <real>: " 12 " gives 12, "12px" nothing. Data, arrays and dicts
// have no number.
std::optional<double> PlistValue::toNumber() const {
    switch (m_type) {
        case Type::Integer:
        case Type::Real: return m_number;
        case Type::Bool: return m_bool ? 1.0 : 0.0;
        case Type::String: return parseNumber(m_text);
        default: return std::nullopt;
    }
}

// The pointer leads into m_items, so a later set() on this dict may leave it dangling.
const PlistValue* PlistValue::find(std::string_view key) const {
    if (m_type != Type::Dict) return nullptr;
    for (std::size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key) return &m_items[i];
    return nullptr;
}

// Keeps keys unique, and m_keys[i] always belongs to m_items[i]. On anything but a dict it does
// nothing.
void PlistValue::set(std::string key, PlistValue value) {
    if (m_type != Type::Dict) return;
    for (std::size_t i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i] == key) {
            m_items[i] = std::move(value);
            return;
        }
    }
    // Both vectors must grow together, or find() would return another key's value.
    m_keys.push_back(std::move(key));
    m_items.push_back(std::move(value));
}

void PlistValue::push(PlistValue value) {
    if (m_type != Type::Array) return;
    m_items.push_back(std::move(value));
}

// --- PropertyList --------------------------------------------------------------------

std::optional<PlistValue> PropertyList::parse(std::span<const std::uint8_t> xml, const std::string& sourceName) {
    // Owns the nodes only during this call; the values made from them hold copies of their text.
    pugi::xml_document doc;
    // Designer files carry a DOCTYPE line; pugixml skips it with the default options.
    const pugi::xml_parse_result result = doc.load_buffer(xml.data(), xml.size());
    if (!result) {
        log("plist: '%s' is not well-formed XML (%s at byte %lld)", sourceName.c_str(), result.description(),
            static_cast<long long>(result.offset));
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "plist") {
        log("plist: '%s' is not a property list (root <%s>)", sourceName.c_str(), root.name());
        return std::nullopt;
    }
    // Only the first element counts; any siblings after it are ignored.
    pugi::xml_node top = root.first_child();
    while (top && top.type() != pugi::node_element) top = top.next_sibling();
    if (!top) {
        log("plist: '%s' is an empty property list", sourceName.c_str());
        return std::nullopt;
    }
    Parser parser;
    auto value = parser.value(top, 0);
    if (!value) log("plist: '%s': %s", sourceName.c_str(), parser.error.c_str());
    return value;
}

std::optional<PlistValue> PropertyList::load(const std::string& name) {
    const auto bytes = FileSystem::readAsset(name);
    if (!bytes) {
        // The name is part of the once-key, so one missing file does not silence the message for
        // another.
        logOnce("plist-missing:" + name, "plist: cannot read '" + name + "'");
        return std::nullopt;
    }
    return parse(*bytes, name);
}

// Collects six bits per digit and emits a byte whenever eight are there. "TQ==" brings 19 and 16,
// so acc is 1232 with 12 bits; shifted right by 4 that gives the byte 77, and the last 4 bits are
// dropped. Empty text gives an empty vector, not a failure.
std::optional<std::vector<std::uint8_t>> PropertyList::decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    std::uint32_t acc = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (isSpace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int d = base64Digit(c);
        if (d < 0 || padding) return std::nullopt;  // nothing may follow the padding
        // Bits already emitted are not cleared: they drift off the top of the unsigned value, and
        // the 0xFF mask keeps them out of the next byte.
        acc = (acc << 6) | static_cast<std::uint32_t>(d);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & 0xFFu));
        }
    }
    return out;
}

}  // namespace engine
