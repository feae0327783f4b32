// The key-value store against arbitrary bytes, two ways.
//  - As a store file: whatever the file holds, loading it never crashes, and
//    what was loaded, once flushed, loads and flushes again to the same file.
//  - As a list of calls: sets of every kind under keys and values of any
//    bytes, removals, flushes and restarts. What a get returns right after a
//    set is either that value or, when the store refuses it, the old one; a
//    successful flush followed by a restart reads back every value exactly;
//    a refused flush leaves the old file as it was. No temporary file is
//    left beside the store.

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <variant>

#include "FuzzSupport.h"
#include "engine/FileSystem.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"

namespace {

namespace fs = std::filesystem;
using Value = std::variant<float, bool, std::int32_t, std::string>;
using Shadow = std::map<std::string, Value>;

constexpr std::size_t kMaxKeyBytes = 24;
constexpr std::size_t kMaxValueBytes = 64;

fs::path storeDir() { return fuzzing::scratchDir() / "store"; }
fs::path storeFile() { return storeDir() / engine::KeyValueStore::kFileName; }

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), std::streamsize(text.size()));
}

/// Starts the store over, as a new process would, reading the file again.
engine::KeyValueStore& restarted() {
    engine::KeyValueStore& store = engine::KeyValueStore::instance();
    store.reset();
    engine::resetLogOnce();
    return store;
}

bool sameFloat(float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

bool same(const Value& a, const Value& b) {
    if (a.index() != b.index()) return false;
    if (const auto* f = std::get_if<float>(&a)) return sameFloat(*f, std::get<float>(b));
    return a == b;
}

/// What the store holds under `key`, read with the getter of `kind`'s type;
/// nothing when the key is missing.
std::optional<Value> read(engine::KeyValueStore& store, const std::string& key, const Value& kind) {
    if (!store.hasKey(key)) return std::nullopt;
    switch (kind.index()) {
        case 0:
            return Value(store.getFloatForKey(key, std::nanf("")));
        case 1: {
            // Two reads with opposite defaults tell a stored bool from a missing one.
            const bool a = store.getBoolForKey(key, false);
            const bool b = store.getBoolForKey(key, true);
            if (a != b) return Value(std::string("\x01not a bool"));
            return Value(a);
        }
        case 2: {
            const std::int32_t a = store.getIntegerForKey(key, 0);
            const std::int32_t b = store.getIntegerForKey(key, 1);
            if (a != b) return Value(std::string("\x01not an integer"));
            return Value(a);
        }
        default:
            return Value(store.getStringForKey(key, "\x01missing"));
    }
}

std::string describe(const std::string& key, const std::optional<Value>& v) {
    std::string out = "key \"" + fuzzing::escaped(key) + "\": ";
    if (!v) return out + "missing";
    if (const auto* f = std::get_if<float>(&*v)) return out + "float " + std::to_string(*f);
    if (const auto* b = std::get_if<bool>(&*v)) return out + (*b ? "true" : "false");
    if (const auto* i = std::get_if<std::int32_t>(&*v)) return out + "int " + std::to_string(*i);
    return out + "string \"" + fuzzing::escaped(std::get<std::string>(*v)) + "\"";
}

void checkAll(engine::KeyValueStore& store, const Shadow& shadow, const char* when) {
    for (const auto& [key, want] : shadow) {
        const std::optional<Value> got = read(store, key, want);
        FUZZ_CHECK(got && same(*got, want),
                   std::string(when) + ": " + describe(key, want) + " reads back as " + describe(key, got));
    }
}

void checkNoTemporaryFiles() {
    for (const auto& entry : fs::directory_iterator(storeDir()))
        FUZZ_CHECK(entry.path().filename() == engine::KeyValueStore::kFileName,
                   "a file left beside the store: " + entry.path().filename().string());
}

/// The bytes as a store file.
void asFile(fuzzing::ByteReader& in) {
    writeText(storeFile(), in.text(in.remaining()));
    engine::KeyValueStore& store = restarted();
    (void)store.hasKey("Scale_Ratio");
    if (!store.flush()) return;
    const std::string first = readText(storeFile());
    engine::KeyValueStore& again = restarted();
    FUZZ_CHECK(again.flush(), "a store written once cannot be written again");
    const std::string second = readText(storeFile());
    FUZZ_CHECK(first == second, "a flushed store does not load back as it was:\n" + fuzzing::escaped(first) +
                                    "\n---\n" + fuzzing::escaped(second));
    checkNoTemporaryFiles();
}

/// The bytes as calls on the store.
void asCalls(fuzzing::ByteReader& in) {
    engine::KeyValueStore* store = &restarted();
    Shadow shadow;
    while (!in.empty()) {
        const std::uint8_t op = in.byte();
        const std::string key = in.text(in.byte() % (kMaxKeyBytes + 1));
        std::optional<Value> value;
        switch (op % 8) {
            case 0:
                value = Value(std::bit_cast<float>(in.u32()));
                break;
            case 1:
                value = Value(bool(in.byte() & 1));
                break;
            case 2:
                value = Value(std::int32_t(in.u32()));
                break;
            case 3:
                value = Value(in.text(in.byte() % (kMaxValueBytes + 1)));
                break;
            case 4:
                store->removeKey(key);
                shadow.erase(key);
                FUZZ_CHECK(!store->hasKey(key), "a removed key is still there");
                continue;
            case 5: {
                const std::string before = fs::exists(storeFile()) ? readText(storeFile()) : std::string();
                if (store->flush()) {
                    store = &restarted();
                    checkAll(*store, shadow, "after a flush and a restart");
                } else {
                    FUZZ_CHECK(readText(storeFile()) == before, "a refused flush changed the file");
                }
                checkNoTemporaryFiles();
                continue;
            }
            default:
                continue;  // a read of what is there, below
        }
        const std::optional<Value> old = shadow.count(key) ? std::optional<Value>(shadow[key]) : std::nullopt;
        const bool taken = std::visit(
            [&](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, float>)
                    return store->setFloatForKey(key, v);
                else if constexpr (std::is_same_v<T, bool>)
                    return store->setBoolForKey(key, v);
                else if constexpr (std::is_same_v<T, std::int32_t>)
                    return store->setIntegerForKey(key, v);
                else
                    return store->setStringForKey(key, v);
            },
            *value);
        const std::optional<Value> got = read(*store, key, *value);
        if (got && same(*got, *value)) {
            FUZZ_CHECK(taken, "a set that reads back said it was refused: " + describe(key, value));
            shadow[key] = *value;
        } else {
            FUZZ_CHECK(!taken, "a set said it was taken and reads back otherwise: " + describe(key, value) + " now " +
                                   describe(key, got));
            // Refused: the store must still hold exactly what it held.
            const std::optional<Value> kept = old ? read(*store, key, *old) : std::nullopt;
            FUZZ_CHECK(old ? (kept && same(*kept, *old)) : !store->hasKey(key),
                       "a refused set changed the store: " + describe(key, value) + " now " + describe(key, got));
        }
    }
    checkAll(*store, shadow, "at the end");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing::quietLog();
    fs::create_directories(storeDir());
    engine::FileSystem::setWritablePath(storeDir().string());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(storeDir())) fs::remove_all(entry.path(), ec);
    fuzzing::ByteReader in(data, size);
    if (in.byte() & 1)
        asFile(in);
    else
        asCalls(in);
    engine::KeyValueStore::instance().reset();
    return 0;
}
