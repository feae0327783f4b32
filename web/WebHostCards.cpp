// The browser shows the host's cards as page elements over the canvas
// (web/site/tavolin-page.js lays them out), never in the game's frame: the
// page hands them their place in percent of the design area and their text,
// only when the set of cards changes. They never take the game's touches.

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "DesktopHost.h"

namespace desktop {

namespace {

constexpr float kDesignWidth = 768.f;
constexpr float kDesignHeight = 1024.f;

const char* kindName(DesktopHost::Card card) {
    switch (card) {
        case DesktopHost::Card::MoreBadge: return "more";
        case DesktopHost::Card::Interstitial: return "interstitial";
        case DesktopHost::Card::VideoAd: return "video";
        case DesktopHost::Card::Banner: return "banner";
        case DesktopHost::Card::Share: return "share";
        case DesktopHost::Card::Message: return "message";
    }
    return "card";
}

std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string colour(engine::Color4B c) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "\"rgba(%d,%d,%d,%.3f)\"", c.r, c.g, c.b, c.a / 255.0);
    return buf;
}

}  // namespace

void DesktopHost::draw(engine::Renderer&, const engine::AffineTransform&) {
    std::string json = "[";
    bool first = true;
    for (const CardView& card : cardsShown()) {
        char box[128];
        // Percent of the design area, from the top left as the page places it.
        std::snprintf(box, sizeof box, "\"left\":%.3f,\"top\":%.3f,\"width\":%.3f,\"height\":%.3f",
                      100.0 * card.box.origin.x / kDesignWidth,
                      100.0 * (kDesignHeight - card.box.origin.y - card.box.size.height) / kDesignHeight,
                      100.0 * card.box.size.width / kDesignWidth, 100.0 * card.box.size.height / kDesignHeight);
        json += first ? "" : ",";
        first = false;
        json += std::string("{\"kind\":\"") + kindName(card.card) + "\"," + box + ",\"background\":" +
                colour(card.background) + ",\"ink\":" + colour(card.ink) + ",\"lines\":[";
        for (std::size_t i = 0; i < card.lines.size(); ++i) json += (i ? "," : "") + jsonText(card.lines[i]);
        json += "]}";
    }
    json += "]";
    static std::string shown = "[]";
    if (json == shown) return;
    shown = json;
    EM_ASM({ if (Module.tavolinCards) Module.tavolinCards(UTF8ToString($0)); }, json.c_str());
}

}  // namespace desktop
