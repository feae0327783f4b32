#pragma once
// The game saves a setting the moment it changes: the value goes into the
// store and the store is written at once. A refused key or a store file that
// cannot be written is logged by the store; the game plays on, the value
// stays in memory and the next save writes it.

#include <string>

namespace tavolin {

/// Sets `key` to `value` and writes the store (not when the key was refused).
void saveSetting(const std::string& key, float value);
void saveSetting(const std::string& key, bool value);

}  // namespace tavolin
