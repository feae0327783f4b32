#include "app/Settings.h"

#include "engine/KeyValueStore.h"

namespace tavolin {

// Both steps log their own failure; there is nothing more for the game to do.

void saveSetting(const std::string& key, float value) {
    auto& store = engine::KeyValueStore::instance();
    if (store.setFloatForKey(key, value)) (void)store.flush();
}

void saveSetting(const std::string& key, bool value) {
    auto& store = engine::KeyValueStore::instance();
    if (store.setBoolForKey(key, value)) (void)store.flush();
}

}  // namespace tavolin
