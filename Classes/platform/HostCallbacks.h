#pragma once
// The host's calls into the game, native methods of its bridge class
// `AndroidJNI`. They must run on the engine's thread.

#include <string_view>

namespace tavolin::AndroidJNI {

/// The percentage of the screen height left for the game view, as text.
void ScaleMyView(std::string_view text);
void saveShareCallback();
void isAdColonyAdAvailable();
void AdColonyVideoShown();

}  // namespace tavolin::AndroidJNI
