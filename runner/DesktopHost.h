#pragma once
// The desktop stand-in for the Java host: serves every Java-side method the
// game calls, by class path, name and signature, and shows what a device
// would: a "More games" badge while it is shown, an interstitial or video
// card for a moment, the banner strip, a share card naming the saved file,
// and message boxes as cards. Cards are drawn over the game and never take
// its touches; they run on their own clock, so they never hold up the game.
// Analytics calls are appended to analytics.jsonl in the data directory,
// never sent anywhere.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/HostBridge.h"

namespace engine {
class Renderer;
class Texture2D;
}  // namespace engine

namespace desktop {

// --- constants ----------------------------------------------------------------------

/// How long the transient cards stay up, in seconds of the host's clock.
inline constexpr double kInterstitialSeconds = 1.5;
inline constexpr double kVideoAdSeconds = 2.0;
inline constexpr double kShareCardSeconds = 2.5;
inline constexpr double kMessageCardSeconds = 2.5;
/// At most this many message cards are kept; older ones give way.
inline constexpr std::size_t kMaxMessageCards = 4;
/// Banner height used when the game shows the banner without --banner, in percent.
inline constexpr int kDefaultBannerPercent = 10;
/// File the analytics calls are appended to, in the data directory.
inline constexpr const char* kAnalyticsFileName = "analytics.jsonl";

// --- types --------------------------------------------------------------------------

class DesktopHost : public engine::InProcessHost {
public:
    /// The card kinds, for tests and for drawing.
    enum class Card { MoreBadge, Interstitial, VideoAd, Banner, Share, Message };
    /// The screen edge the banner strip sits on.
    enum class BannerSide { Bottom, Top };

    /// `dataDir` ends with '/'; `clock` gives the game time written with
    /// each analytics line.
    DesktopHost(std::string dataDir, std::function<double()> clock);
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    /// Lets `seconds` pass on the cards' clock (one frame's time).
    void advance(double seconds);
    /// Shows a message box as a card.
    void showMessage(const std::string& title, const std::string& text);
    /// The banner strip of this height (percent of the screen) from now on;
    /// 0 hides it.
    void setBannerPercent(int percent);
    /// The same, with the edge the strip sits on.
    void setBanner(int percent, BannerSide side);
    [[nodiscard]] int bannerPercent() const { return m_bannerPercent; }
    [[nodiscard]] BannerSide bannerSide() const { return m_bannerSide; }

    /// Whether a card of that kind is up now.
    [[nodiscard]] bool isShowing(Card card) const;
    /// The text of the share card and the message cards up now, oldest first.
    [[nodiscard]] std::vector<std::string> cardTexts() const;
    /// Whether the game switched multi-touch on (it is on until told otherwise).
    [[nodiscard]] bool multiTouchOn() const { return m_multiTouch; }

    /// A card up now, laid out in design points (origin bottom-left).
    struct CardView {
        Card card;
        engine::Rect box;
        std::vector<std::string> lines;
        engine::Color4B background;
        engine::Color4B ink;
    };
    /// The cards up now, in drawing order.
    [[nodiscard]] std::vector<CardView> cardsShown() const;

    /// Shows the cards up now; `designToFrame` maps design points to pixels.
    /// Each host defines it: the desktop composites card pictures into the
    /// frame, the browser lays them out as page elements over the canvas.
    void draw(engine::Renderer& renderer, const engine::AffineTransform& designToFrame);

    /// Where analytics go.
    [[nodiscard]] std::string analyticsPath() const { return m_dataDir + kAnalyticsFileName; }

private:
    struct Timed {
        Card card;
        std::string text;
        double until = 0;
    };
    void serveActivity();
    void serveOthers();
    void serveAnalytics();
    void addTimed(Card card, std::string text, double seconds);
    void appendAnalytics(const std::string& method, const std::vector<engine::HostArg>& args);
    /// A text card picture, cached by its content.
    engine::Texture2D* label(const std::string& key, const std::vector<std::string>& lines, engine::Size size,
                             engine::Color4B background, engine::Color4B ink);
    void drawCard(engine::Renderer& renderer, const engine::AffineTransform& designToFrame, engine::Rect box,
                  const std::vector<std::string>& lines, engine::Color4B background, engine::Color4B ink);

    std::string m_dataDir;
    std::function<double()> m_clock;
    engine::HostObject m_activity;
    double m_now = 0;
    bool m_moreShown = false;
    bool m_bannerShown = false;
    bool m_multiTouch = true;
    int m_bannerPercent = 0;
    BannerSide m_bannerSide = BannerSide::Bottom;
    std::vector<Timed> m_timed;
    std::map<std::string, engine::Texture2D*> m_labels;  // retained
    bool m_analyticsFailed = false;
};

}  // namespace desktop
