#pragma once
// XML property lists (.plist): the format particle definitions and other
// designer tools write. A parsed list is a tree of PlistValue: dictionaries
// keep their keys in document order, numbers keep whether they were written
// as <integer> or <real>, and <data> is decoded from base64.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// One node of a property list. A plain value type; copies are deep.
class PlistValue {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Array, Dict };

    /// A Null value (what a missing entry reads as).
    PlistValue() = default;
    [[nodiscard]] static PlistValue makeBool(bool value);
    [[nodiscard]] static PlistValue makeInteger(std::int64_t value);
    [[nodiscard]] static PlistValue makeReal(double value);
    [[nodiscard]] static PlistValue makeString(std::string value);
    [[nodiscard]] static PlistValue makeData(std::vector<std::uint8_t> bytes);
    [[nodiscard]] static PlistValue makeArray();
    [[nodiscard]] static PlistValue makeDict();

    [[nodiscard]] Type type() const { return m_type; }
    [[nodiscard]] bool isDict() const { return m_type == Type::Dict; }
    [[nodiscard]] bool isArray() const { return m_type == Type::Array; }

    /// The value as a number: integers, reals, booleans (0 or 1) and strings
    /// that hold nothing but a number. Nothing for every other kind.
    [[nodiscard]] std::optional<double> toNumber() const;
    /// Text of a string value; empty for every other kind.
    [[nodiscard]] const std::string& text() const { return m_text; }
    /// Decoded bytes of a data value; empty for every other kind.
    [[nodiscard]] const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

    /// Dictionary lookup: the entry under `key`, or nullptr when this is not a
    /// dictionary or has no such key. The pointer lives as long as this value
    /// is not changed.
    [[nodiscard]] const PlistValue* find(std::string_view key) const;
    /// Dictionary entry: replaces the value under `key` or appends it. Does
    /// nothing when this is not a dictionary.
    void set(std::string key, PlistValue value);
    /// Array element: appends. Does nothing when this is not an array.
    void push(PlistValue value);
    /// Array elements, or dictionary values in key order.
    [[nodiscard]] const std::vector<PlistValue>& items() const { return m_items; }
    /// Dictionary keys, parallel to items(); empty for arrays.
    [[nodiscard]] const std::vector<std::string>& keys() const { return m_keys; }

private:
    Type m_type = Type::Null;
    bool m_bool = false;
    double m_number = 0.0;  // integers are kept exactly up to 2^53, plenty for plists
    std::string m_text;
    std::vector<std::uint8_t> m_bytes;
    std::vector<std::string> m_keys;
    std::vector<PlistValue> m_items;
};

class PropertyList {
public:
    /// Parses an XML property list. Nothing, and one log line naming
    /// `sourceName`, when the bytes are not a well-formed property list.
    [[nodiscard]] static std::optional<PlistValue> parse(std::span<const std::uint8_t> xml,
                                                         const std::string& sourceName);
    /// Reads and parses an asset (plain name in the asset root, or an absolute
    /// path). A missing file is logged once per name; nothing is returned.
    [[nodiscard]] static std::optional<PlistValue> load(const std::string& name);

    /// Standard base64 (whitespace ignored, padding optional). Nothing when a
    /// character outside the alphabet appears.
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);
};

}  // namespace engine
