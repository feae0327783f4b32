#pragma once
// The runner's command line. Everything is checked before anything runs: a
// bad option is one line on standard error and exit status 2.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace desktop {

// --- constants ----------------------------------------------------------------------

/// Frame size of headless runs unless --frame-size says otherwise, in pixels.
inline constexpr int kDefaultFrameWidth = 768;
inline constexpr int kDefaultFrameHeight = 1024;
/// Smallest and largest frame side --frame-size accepts, in pixels.
inline constexpr int kMinFrameSide = 16;
inline constexpr int kMaxFrameSide = 8192;
/// Longest tracking id accepted, in characters.
inline constexpr std::size_t kMaxTrackingIdLength = 128;
/// Exit status of a bad command line, script or script line.
inline constexpr int kUsageExitStatus = 2;

// --- types --------------------------------------------------------------------------

struct Options {
    /// Play without a window or sound card.
    bool headless = false;
    /// Script file to play ("" when none).
    std::string scriptPath;
    /// Play the built-in tour.
    bool tour = false;
    /// Asset root; "" means the generated assets beside the binary.
    std::string assetDir;
    /// Writable directory; "" means the XDG data directory.
    std::string dataDir;
    /// Trace destination: "" none, "-" standard output, else a file.
    std::string tracePath;
    /// Folder the `shot` command (and F12) writes into; "" none.
    std::string shotsDir;
    std::optional<std::uint32_t> seed;
    /// Frame size in pixels; in the window, the size it opens with when given.
    int frameWidth = kDefaultFrameWidth;
    int frameHeight = kDefaultFrameHeight;
    bool frameSizeGiven = false;
    /// Banner height in percent of the screen, reported through ScaleMyView.
    std::optional<int> bannerPercent;
    /// The banner sits at the top of the screen ("top:PERCENT"); else at the bottom.
    bool bannerAtTop = false;
    /// Scene class to start in instead of the splash ("" for the splash).
    std::string startScene;
    /// Analytics tracking id ("" for the game's default).
    std::string trackingId;
    /// Per-frame timing summary written here at exit (benchmarks); "" none.
    std::string statsPath;
    bool help = false;
    bool version = false;

    /// A script (file or tour) is to be played.
    [[nodiscard]] bool playsScript() const { return tour || !scriptPath.empty(); }
};

/// A refused command line: the one-line message (without the "tavolin: " prefix).
struct OptionError {
    std::string message;
};

using OptionsResult = std::variant<Options, OptionError>;

// --- public functions ---------------------------------------------------------------

/// Parses the arguments after the program name. Values follow their option
/// as the next argument or after '=' (--seed 7, --seed=7).
[[nodiscard]] OptionsResult parseOptions(const std::vector<std::string>& args);

/// The --help text.
[[nodiscard]] std::string usageText();
/// The --version line.
[[nodiscard]] std::string versionText();

}  // namespace desktop
