#include "platform/HostCallbacks.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>

#include "app/Globals.h"
#include "app/Settings.h"
#include "app/ViewScale.h"
#include "engine/Log.h"
#include "engine/MessageBox.h"
#include "platform/demoClass.h"

namespace tavolin {

namespace {

// The usual decimal reading: optional blanks, an optional sign, digits;
// anything after the digits is ignored. Empty when there are no digits at all.
bool parsePercentage(std::string_view text, int& out) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    long long value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > INT_MAX) value = INT_MAX;  // a runaway string saturates instead of wrapping
    }
    out = int(negative ? -value : value);
    return true;
}

}  // namespace

namespace AndroidJNI {

void ScaleMyView(std::string_view text) {
    int percent = 0;
    if (!parsePercentage(text, percent)) {
        // Reading it as 0 would squash the whole game to 1% of its height.
        engine::log("ScaleMyView: ignoring \"%.*s\", not a number", int(std::min<std::size_t>(text.size(), 64)),
                    text.data());
        return;
    }
    if (percent > tavolin::kMaxViewPercent || percent < -tavolin::kMaxViewPercent) {
        // A banner taller than the screen is a host fault: take the largest there is.
        const int clamped = percent > 0 ? tavolin::kMaxViewPercent : -tavolin::kMaxViewPercent;
        // The host's own text: a runaway number was saturated while reading.
        engine::log("ScaleMyView: \"%.*s\" per cent is beyond %d, taken as %d",
                    int(std::min<std::size_t>(text.size(), 64)), text.data(), tavolin::kMaxViewPercent, clamped);
        percent = clamped;
    }
    ScalePixels = float(percent);
    demoClass::ScaleMyView_Global();
    engine::log("%d View Scale", percent);
}

void saveShareCallback() { engine::log("Sharing Done"); }

void isAdColonyAdAvailable() {
    engine::showMessageBox("AdColony ad Available", "AdColony ad Available");
    tavolin::saveSetting("isAdColonyAdAvailable", true);
}

void AdColonyVideoShown() {
    engine::showMessageBox("AdColony Video Compelte", "AdColony Video Compelte");
    tavolin::saveSetting("isAdColonyAdAvailable", false);
}

}  // namespace AndroidJNI

}  // namespace tavolin
