#include "DesktopHost.h"

#include <cairo.h>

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
using namespace hostclass;

namespace {

// --- constants ----------------------------------------------------------------------

/// Design area the cards are laid out in, in points.
constexpr float kDesignWidth = 768.f;
constexpr float kDesignHeight = 1024.f;
/// Text size on the cards, in points.
constexpr double kTitleSize = 30.0;
constexpr double kLineSize = 24.0;
/// Space kept free on each side of a card's text, in points.
constexpr double kTextMargin = 10.0;
/// Card pictures kept between frames.
constexpr std::size_t kMaxLabels = 32;

constexpr Color4B kBadgeColour{240, 120, 40, 235};
constexpr Color4B kBannerColour{30, 50, 110, 240};
constexpr Color4B kCardColour{250, 250, 245, 240};
constexpr Color4B kMessageColour{255, 244, 200, 240};
constexpr Color4B kInk{30, 30, 40, 255};
constexpr Color4B kLightInk{255, 255, 255, 255};
constexpr Color4B kBorder{40, 40, 60, 255};

// --- internal functions -------------------------------------------------------------

std::string jsonString(const std::string& text) {
    std::string out = "\"";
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

std::string jsonArg(const HostArg& arg) {
    if (const auto* s = std::get_if<std::string>(&arg)) return jsonString(*s);
    if (const auto* i = std::get_if<std::int32_t>(&arg)) return std::to_string(*i);
    return std::get<bool>(arg) ? "true" : "false";
}

std::string firstText(const std::vector<HostArg>& args) {
    if (!args.empty())
        if (const auto* s = std::get_if<std::string>(&args.front())) return *s;
    return {};
}

void setSource(cairo_t* cr, Color4B c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

}  // namespace

// --- public functions ---------------------------------------------------------------

DesktopHost::DesktopHost(std::string dataDir, std::function<double()> clock)
    : m_dataDir(std::move(dataDir)), m_clock(std::move(clock)) {
    if (!m_dataDir.empty() && m_dataDir.back() != '/') m_dataDir += '/';
    m_activity = createObject(kActivity);
    serveActivity();
    serveOthers();
    serveAnalytics();
}

DesktopHost::~DesktopHost() {
    for (auto& [key, texture] : m_labels)
        if (texture) texture->release();
}

void DesktopHost::serveActivity() {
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
    registerInstance(kActivity, "adshow", kVoidSig, [this](engine::HostObject, const std::vector<HostArg>&) {
        m_bannerShown = true;
        if (m_bannerPercent == 0) m_bannerPercent = kDefaultBannerPercent;
        return HostValue{};
    });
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
        const std::string method = name;
        registerStatic(kAnalytics, name, signature, [this, method](const std::vector<HostArg>& args) {
            appendAnalytics(method, args);
            return HostValue{};
        });
    }
}

void DesktopHost::appendAnalytics(const std::string& method, const std::vector<HostArg>& args) {
    std::string line = "{\"time\":";
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", m_clock ? m_clock() : 0.0);
    line += time;
    line += ",\"method\":" + jsonString(method) + ",\"args\":[";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + jsonArg(args[i]);
    line += "]}\n";
    const std::string path = analyticsPath();
    std::FILE* file = std::fopen(path.c_str(), "ab");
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
    m_timed.push_back({card, std::move(text), m_now + seconds});
    std::size_t messages = 0;
    for (const Timed& t : m_timed) messages += t.card == Card::Message;
    if (messages > kMaxMessageCards) {
        const auto oldest =
            std::find_if(m_timed.begin(), m_timed.end(), [](const Timed& t) { return t.card == Card::Message; });
        m_timed.erase(oldest);
    }
}

void DesktopHost::advance(double seconds) {
    if (seconds > 0) m_now += seconds;
    m_timed.erase(std::remove_if(m_timed.begin(), m_timed.end(), [this](const Timed& t) { return t.until <= m_now; }),
                  m_timed.end());
}

void DesktopHost::showMessage(const std::string& title, const std::string& text) {
    addTimed(Card::Message, title + "\n" + text, kMessageCardSeconds);
}

void DesktopHost::setBannerPercent(int percent) {
    m_bannerPercent = std::clamp(percent, 0, 100);
    m_bannerShown = m_bannerPercent > 0;
}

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

// --- drawing ------------------------------------------------------------------------

engine::Texture2D* DesktopHost::label(const std::string& key, const std::vector<std::string>& lines, engine::Size size,
                                      Color4B background, Color4B ink) {
    if (auto it = m_labels.find(key); it != m_labels.end()) return it->second;
    if (m_labels.size() >= kMaxLabels) {
        // Message texts come from the game and the host; keep the cache small.
        for (auto& [k, texture] : m_labels)
            if (texture) texture->release();
        m_labels.clear();
    }
    const int w = std::max(1, int(size.width)), h = std::max(1, int(size.height));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    setSource(cr, background);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    setSource(cr, kBorder);
    cairo_set_line_width(cr, 3);
    cairo_rectangle(cr, 1.5, 1.5, w - 3, h - 3);
    cairo_stroke(cr);
    setSource(cr, ink);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    // Lines centred, the first one larger (the card's title).
    double total = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) total += (i == 0 ? kTitleSize : kLineSize) * 1.4;
    double y = (h - total) / 2;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double fontSize = i == 0 ? kTitleSize : kLineSize;
        cairo_set_font_size(cr, fontSize);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, lines[i].c_str(), &ext);
        // A text wider than the card is set smaller rather than cut off.
        const double room = w - 2 * kTextMargin;
        if (ext.x_advance > room && ext.x_advance > 0) {
            fontSize *= room / ext.x_advance;
            cairo_set_font_size(cr, fontSize);
            cairo_text_extents(cr, lines[i].c_str(), &ext);
        }
        y += fontSize * 1.4;
        cairo_move_to(cr, (w - ext.x_advance) / 2, y - fontSize * 0.4);
        cairo_show_text(cr, lines[i].c_str());
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is premultiplied 0xAARRGGBB, the compositor's layout.
    std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int row = 0; row < h; ++row)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + std::size_t(row) * std::size_t(stride)), w,
                    pixels.begin() + std::ptrdiff_t(row) * w);
    cairo_surface_destroy(surface);
    engine::Texture2D* texture = engine::Texture2D::createWithPixels(pixels, w, h);
    if (texture) texture->retain();
    // A label that cannot be made is remembered as none, so it is not retried every frame.
    m_labels.emplace(key, texture);
    return texture;
}

void DesktopHost::drawCard(engine::Renderer& renderer, const engine::AffineTransform& designToFrame, engine::Rect box,
                           const std::vector<std::string>& lines, Color4B background, Color4B ink) {
    std::string key = std::to_string(int(box.size.width)) + "x" + std::to_string(int(box.size.height));
    for (const auto& l : lines) key += "|" + l;
    const engine::AffineTransform place =
        designToFrame.after(engine::AffineTransform::translation(box.origin.x, box.origin.y));
    if (engine::Texture2D* texture = label(key, lines, box.size, background, ink)) {
        engine::QuadCommand quad;
        quad.texture = texture;
        quad.source = engine::Rect(0, 0, float(texture->pixelsWide()), float(texture->pixelsHigh()));
        quad.size = box.size;
        quad.toTarget = place;
        renderer.drawQuad(quad);
    } else {
        renderer.fillRect(box.size, place, background);
    }
}

void DesktopHost::draw(engine::Renderer& renderer, const engine::AffineTransform& designToFrame) {
    if (isShowing(Card::Banner)) {
        const float height = kDesignHeight * float(m_bannerPercent) / 100.f;
        drawCard(renderer, designToFrame, engine::Rect(0, 0, kDesignWidth, std::max(height, 1.f)), {"Banner ad"},
                 kBannerColour, kLightInk);
    }
    if (m_moreShown)
        drawCard(renderer, designToFrame, engine::Rect(kDesignWidth - 190, kDesignHeight - 70, 180, 60), {"More games"},
                 kBadgeColour, kLightInk);
    float messageTop = 760;
    for (const Timed& t : m_timed) {
        switch (t.card) {
            case Card::Interstitial:
            case Card::VideoAd:
                drawCard(renderer, designToFrame, engine::Rect(84, 112, 600, 800), {t.text, "(closes by itself)"},
                         kCardColour, kInk);
                break;
            case Card::Share:
                drawCard(renderer, designToFrame, engine::Rect(104, 420, 560, 180), {"Share sheet", t.text},
                         kCardColour, kInk);
                break;
            case Card::Message: {
                const auto nl = t.text.find('\n');
                drawCard(renderer, designToFrame, engine::Rect(104, messageTop - 150, 560, 150),
                         {t.text.substr(0, nl), nl == std::string::npos ? "" : t.text.substr(nl + 1)}, kMessageColour,
                         kInk);
                messageTop -= 165;
                break;
            }
            default:
                break;
        }
    }
}

}  // namespace desktop
