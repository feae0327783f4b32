#pragma once
// The game's small persistent settings: floats, bools, integers and texts
// under text keys. The store is read from "store.xml" in the writable
// directory the first time it is used, and written back, whole and
// atomically (a temporary file and a rename), by flush(); so a crash never
// leaves half a store behind. A store file that cannot be read or parsed is
// logged once and the store starts empty; the bad file stays until the next
// flush replaces it. Temporary files that a killed flush left beside the store
// are removed when the store is first used.
//
// Texts and keys read back exactly as they were set, control characters and
// blanks included, with one exception the file cannot hold: a NUL character.
// A key or text holding one is refused (logged, false, the store unchanged)
// rather than cut short.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

/// One change to the store, for the trace.
struct StoreEvent {
    enum class Kind { Set, Flush };
    Kind kind = Kind::Set;
    std::string key;
    /// The value in its trace form: a float to six significant digits (0.91), true/false,
    /// integer digits, or a quoted text.
    std::string value;
};

/// The trace form: `store: Scale_Ratio = 0.91`, or `store: flush`.
[[nodiscard]] std::string formatStoreEvent(const StoreEvent& event);

class KeyValueStore {
public:
    /// File name of the store inside the writable directory.
    static constexpr const char* kFileName = "store.xml";

    using Observer = std::function<void(const StoreEvent& event)>;

    /// The process-wide store.
    static KeyValueStore& instance();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    /// Each setter is false (logged, the store unchanged) when the key or the
    /// text holds a NUL character, which the file cannot keep.
    [[nodiscard]] bool setFloatForKey(const std::string& key, float value);
    /// The float under `key`; integers convert; `defaultValue` when the key
    /// is missing or holds another kind.
    [[nodiscard]] float getFloatForKey(const std::string& key, float defaultValue = 0.f);
    [[nodiscard]] bool setBoolForKey(const std::string& key, bool value);
    /// The bool under `key`, or `defaultValue` when missing or of another kind.
    [[nodiscard]] bool getBoolForKey(const std::string& key, bool defaultValue = false);
    [[nodiscard]] bool setIntegerForKey(const std::string& key, std::int32_t value);
    /// The integer under `key`, or `defaultValue` when missing or of another kind.
    [[nodiscard]] std::int32_t getIntegerForKey(const std::string& key, std::int32_t defaultValue = 0);
    [[nodiscard]] bool setStringForKey(const std::string& key, const std::string& value);
    /// The text under `key`, or `defaultValue` when missing or of another kind.
    [[nodiscard]] std::string getStringForKey(const std::string& key, const std::string& defaultValue = {});

    [[nodiscard]] bool hasKey(const std::string& key);
    /// Forgets `key` (the file keeps it until the next flush).
    void removeKey(const std::string& key);

    /// Writes the whole store to its file. False (logged, the old file kept)
    /// when the file cannot be written.
    [[nodiscard]] bool flush();
    /// Where the store lives: the writable directory plus kFileName, as it
    /// was when the store was first used.
    [[nodiscard]] std::string filePath();

    /// Receives every set and flush (the runner's trace).
    void setObserver(Observer observer) { m_observer = std::move(observer); }

    /// Drops the store from memory, observer included, as if the process had
    /// restarted: the next use reads the file again from the writable
    /// directory current then. Nothing is written.
    void reset();

private:
    using Value = std::variant<float, bool, std::int32_t, std::string>;

    KeyValueStore() = default;
    void ensureLoaded();
    void load();
    [[nodiscard]] bool set(const std::string& key, Value value);

    std::map<std::string, Value> m_values;
    std::optional<std::string> m_path;  // set on first use
    Observer m_observer;
};

}  // namespace engine
