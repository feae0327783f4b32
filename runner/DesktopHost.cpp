/*
 * Registers in-process handlers for the Java methods the game calls and keeps the state those
 * calls change: flags for the badge, the banner and multi-touch, and one list of timed cards. The
 * constructor makes the activity object before it registers anything, since handlers return it. A
 * call then sets a flag, appends an analytics line or adds a timed card, and advance() moves the
 * cards' clock and drops the cards that have run out. cardsShown() turns the flags and the list
 * into boxes in design points without changing them.
 */
#include "DesktopHost.h"

#include <algorithm>
#include <cstdio>

#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"
#include "platform/HostClasses.h"

namespace desktop {

using engine::Color4B;
using engine::HostArg;
using engine::HostValue;
using namespace tavolin::hostclass;

namespace {

// --- constants ----------------------------------------------------------------------

/// Design area the cards are laid out in, in points.
constexpr float kDesignWidth = 768.f;
constexpr float kDesignHeight = 1024.f;

constexpr Color4B kBadgeColour{240, 120, 40, 235};
constexpr Color4B kBannerColour{30, 50, 110, 240};
constexpr Color4B kCardColour{250, 250, 245, 240};
constexpr Color4B kMessageColour{255, 244, 200, 240};
constexpr Color4B kInk{30, 30, 40, 255};
constexpr Color4B kLightInk{255, 255, 255, 255};

// --- internal functions -------------------------------------------------------------

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    // Unsigned on purpose: as a signed char, the UTF-8 bytes from 0x80 up would be negative, pass
    // the c < 0x20 test and be escaped instead of copied as they are.
    for (const unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

// What is neither a string nor an integer must be a bool: std::get throws on any other type, so a
// new kind of argument needs its own branch here.
std::string jsonArg(const HostArg& arg) {
    if (const auto* s = std::get_if<std::string>(&arg)) return jsonString(*s);
    if (const auto* i = std::get_if<std::int32_t>(&arg)) return std::to_string(*i);
    return std::get<bool>(arg) ? "true" : "false";
}

// Empty when there is no argument or the first one is not a string, so a card can be shown either
// way.
std::string firstText(const std::vector<HostArg>& args) {
    if (!args.empty())
        if (const auto* s = std::get_if<std::string>(&args.front())) return *s;
    return {};
}

}  // namespace

// --- public functions ---------------------------------------------------------------

DesktopHost::DesktopHost(std::string dataDir, std::function<double()> clock)
    : m_dataDir(std::move(dataDir)), m_clock(std::move(clock)) {
    // Paths are made by plain concatenation. An empty directory stays empty, because adding a
    // slash would turn a relative path into one at the root.
    if (!m_dataDir.empty() && m_dataDir.back() != '/') m_dataDir += '/';
    // Must come before serveActivity(), which copies this handle into the value its handlers
    // return.
    m_activity = createObject(kActivity);
    serveActivity();
    serveOthers();
    serveAnalytics();
}

DesktopHost::~DesktopHost() {
    // The map holds retained raw pointers, so each texture gets its one release here.
    for (auto& [key, texture] : m_labels)
        if (texture) texture->release();
}

void DesktopHost::serveActivity() {
    // The lambdas copy this value because the local is gone by the time they run. They also hold
    // `this`, so a copied host would have handlers that change the original.
    const HostValue activity = HostValue::makeObject(m_activity);
    registerStatic(kActivity, "showMore", kActivityInstanceSig, [this, activity](const std::vector<HostArg>&) {
        m_moreShown = true;
        return activity;
    });
    registerStatic(kActivity, "hideMore", kActivityInstanceSig, [this, activity](const std::vector<HostArg>&) {
        m_moreShown = false;
        return activity;
    });
    // The home-screen popup and the Back-key instance lookup have nothing to
    // show on a desktop; the trace records them.
    for (const char* name : {"mainScreenTrue", "mainScreenFalse", "getInstance"})
        registerStatic(kActivity, name, kActivityInstanceSig,
                       [activity](const std::vector<HostArg>&) { return activity; });
    registerStatic(kActivity, "call_multilang", kStringVoidSig,
                   [](const std::vector<HostArg>&) { return HostValue{}; });
    // getAd hands back the activity, which carries the banner methods.
    registerStatic(kActivity, "getAd", kActivityInstanceSig,
                   [activity](const std::vector<HostArg>&) { return activity; });
    // A height set earlier is kept and only a zero is replaced, because isShowing() wants both the
    // flag and a percentage above zero.
    registerInstance(kActivity, "adshow", kVoidSig, [this](engine::HostObject, const std::vector<HostArg>&) {
        m_bannerShown = true;
        if (m_bannerPercent == 0) m_bannerPercent = kDefaultBannerPercent;
        return HostValue{};
    });
    // The percentage is left alone, so a later adshow brings the strip back at the same height.
    registerInstance(kActivity, "adhide", kVoidSig, [this](engine::HostObject, const std::vector<HostArg>&) {
        m_bannerShown = false;
        return HostValue{};
    });
}

void DesktopHost::serveOthers() {
    registerStatic(kEngineActivity, "showInterstitialAd", kVoidSig, [this](const std::vector<HostArg>&) {
        addTimed(Card::Interstitial, "Advertisement", kInterstitialSeconds);
        return HostValue{};
    });
    registerStatic(kBridge, "SaveImageAndroidJNI", kStringVoidSig, [this](const std::vector<HostArg>& args) {
        addTimed(Card::Share, firstText(args), kShareCardSeconds);
        return HostValue{};
    });
    registerStatic(kGLSurfaceView, "multitouchon", kVoidSig, [this](const std::vector<HostArg>&) {
        m_multiTouch = true;
        return HostValue{};
    });
    registerStatic(kGLSurfaceView, "multitouchoff", kVoidSig, [this](const std::vector<HostArg>&) {
        m_multiTouch = false;
        return HostValue{};
    });
    registerStatic(kVideoAd, "showAdColonyVideoAd", kVoidSig, [this](const std::vector<HostArg>&) {
        addTimed(Card::VideoAd, "Video ad", kVideoAdSeconds);
        return HostValue{};
    });
}

void DesktopHost::serveAnalytics() {
    const std::pair<const char*, const char*> methods[] = {
        {"setTrackerWithTrackingId", "(Ljava/lang/String;)V"},
        {"sendScreen", "(Ljava/lang/String;)V"},
        {"sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"},
        {"setCustomDimension", "(ILjava/lang/String;)V"},
        {"setDispatchInterval", "(I)V"},
        {"setTrackUncaughtExceptions", "(Z)V"},
    };
    for (const auto& [name, signature] : methods) {
        // Each handler captures its own copy of the name, independent of the loop.
        const std::string method = name;
        registerStatic(kAnalytics, name, signature, [this, method](const std::vector<HostArg>& args) {
            appendAnalytics(method, args);
            return HostValue{};
        });
    }
}

// Writes one JSON object per line, such as {"time":1.500,"method":"sendScreen","args":["Menu"]}.
// Line breaks inside arguments are escaped by jsonString(), so a call cannot spread over two
// lines.
void DesktopHost::appendAnalytics(const std::string& method, const std::vector<HostArg>& args) {
    std::string line = "{\"time\":";
    char time[32];
    // Calling an empty std::function would throw, so without a clock the time is 0.000.
    std::snprintf(time, sizeof time, "%.3f", m_clock ? m_clock() : 0.0);
    line += time;
    // Appended piece by piece: GCC 12 at -O3 takes `"," + text` for an overlapping copy.
    line.append(",\"method\":").append(jsonString(method)).append(",\"args\":[");
    for (std::size_t i = 0; i < args.size(); ++i) line.append(i ? "," : "").append(jsonArg(args[i]));
    line += "]}\n";
    const std::string path = analyticsPath();
    std::FILE* file = std::fopen(path.c_str(), "ab");
    // A file that did not open gives false without reaching fwrite, and a short write counts as a
    // failure too.
    const bool ok = file && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    if (file && std::fclose(file) != 0 && ok) m_analyticsFailed = true;
    if (!ok && !m_analyticsFailed) {
        // Once is enough: the game goes on whether analytics are kept or not.
        m_analyticsFailed = true;
        engine::log("DesktopHost: cannot append to %s", path.c_str());
    }
}

void DesktopHost::addTimed(Card card, std::string text, double seconds) {
    // A card of the same kind restarts rather than piling up.
    if (card != Card::Message)
        m_timed.erase(std::remove_if(m_timed.begin(), m_timed.end(), [card](const Timed& t) { return t.card == card; }),
                      m_timed.end());
    // The deadline is absolute on the cards' clock: a share card added at 10 ends at 12.5.
    // Appending keeps the list oldest first, which the search below and cardTexts() depend on.
    m_timed.push_back({card, std::move(text), m_now + seconds});
    std::size_t messages = 0;
    for (const Timed& t : m_timed) messages += t.card == Card::Message;
    // Each call adds one card, so the count is at most one over the limit and a single erase is
    // enough. The search cannot come back empty, since there are messages to count.
    if (messages > kMaxMessageCards) {
        const auto oldest =
            std::find_if(m_timed.begin(), m_timed.end(), [](const Timed& t) { return t.card == Card::Message; });
        m_timed.erase(oldest);
    }
}

void DesktopHost::advance(double seconds) {
    // Zero or negative time leaves the clock where it is, so it never runs backwards.
    if (seconds > 0) m_now += seconds;
    m_timed.erase(std::remove_if(m_timed.begin(), m_timed.end(), [this](const Timed& t) { return t.until <= m_now; }),
                  m_timed.end());
}

void DesktopHost::showMessage(const std::string& title, const std::string& text) {
    // cardsShown() splits at the first newline, so the title has to be a single line.
    addTimed(Card::Message, title + "\n" + text, kMessageCardSeconds);
}

void DesktopHost::setBannerPercent(int percent) {
    // A percentage of 150 becomes 100; -5 becomes 0, which also hides the strip.
    m_bannerPercent = std::clamp(percent, 0, 100);
    m_bannerShown = m_bannerPercent > 0;
}

void DesktopHost::setBanner(int percent, BannerSide side) {
    m_bannerSide = side;
    setBannerPercent(percent);
}

// The badge and the banner have no deadline and follow their flags. The other kinds are up for as
// long as they are in the timed list, which expired cards leave in advance().
bool DesktopHost::isShowing(Card card) const {
    if (card == Card::MoreBadge) return m_moreShown;
    if (card == Card::Banner) return m_bannerShown && m_bannerPercent > 0;
    return std::any_of(m_timed.begin(), m_timed.end(), [card](const Timed& t) { return t.card == card; });
}

std::vector<std::string> DesktopHost::cardTexts() const {
    std::vector<std::string> texts;
    for (const Timed& t : m_timed)
        if (t.card == Card::Share || t.card == Card::Message) texts.push_back(t.text);
    return texts;
}

// --- cards --------------------------------------------------------------------------

std::vector<DesktopHost::CardView> DesktopHost::cardsShown() const {
    std::vector<CardView> cards;
    if (isShowing(Card::Banner)) {
        const float height = std::max(kDesignHeight * float(m_bannerPercent) / 100.f, 1.f);
        // With y counted from the bottom, a 10 percent banner is 102.4 points high and at the top
        // starts at 921.6.
        const float bottom = m_bannerSide == BannerSide::Top ? kDesignHeight - height : 0.f;
        cards.push_back(
            {Card::Banner, engine::Rect(0, bottom, kDesignWidth, height), {"Banner ad"}, kBannerColour, kLightInk});
    }
    if (m_moreShown)
        cards.push_back({Card::MoreBadge,
                         engine::Rect(kDesignWidth - 190, kDesignHeight - 70, 180, 60),
                         {"More games"},
                         kBadgeColour,
                         kLightInk});
    // Top edge of the next message card. Cards are 150 high with a gap of 15, so four of them have
    // their bottoms at 610, 445, 280 and 115; a fifth would start below the screen, at -50.
    float messageTop = 760;
    for (const Timed& t : m_timed) {
        switch (t.card) {
            case Card::Interstitial:
            case Card::VideoAd:
                cards.push_back(
                    {t.card, engine::Rect(84, 112, 600, 800), {t.text, "(closes by itself)"}, kCardColour, kInk});
                break;
            case Card::Share:
                cards.push_back({t.card, engine::Rect(104, 420, 560, 180), {"Share sheet", t.text}, kCardColour, kInk});
                break;
            case Card::Message: {
                // Without a newline, substr(0, npos) takes the whole text as the title and the
                // second line is empty.
                const auto nl = t.text.find('\n');
                cards.push_back({t.card,
                                 engine::Rect(104, messageTop - 150, 560, 150),
                                 {t.text.substr(0, nl), nl == std::string::npos ? "" : t.text.substr(nl + 1)},
                                 kMessageColour,
                                 kInk});
                messageTop -= 165;
                break;
            }
            // The badge and the banner were laid out above and are not put in the timed list.
            default:
                break;
        }
    }
    return cards;
}

}  // namespace desktop
