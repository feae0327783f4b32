/*
 * Turns the argument list into an Options value or a one-line error. parseOptions() handles plain
 * flags itself and looks up options that take a value in a table, whose handlers check the text
 * and store the result. A handler refuses by throwing, which ends the parse at the first bad
 * argument. Rules about combinations are tested after the loop, so the order of the options does
 * not matter to them.
 */
#include "Options.h"

#include <charconv>
#include <functional>
#include <map>

namespace desktop {

// Generated from desktop/usage.txt.
const char* usageTextSource();

namespace {

// --- internal functions -------------------------------------------------------------

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// The whole text must be the number. from_chars stops at the first character it cannot use, so
// "12x" leaves ptr short of end and is refused, as are a leading space or plus sign and a number
// too large for T.
template <typename T>
std::optional<T> parseWhole(const std::string& text, T low, T high) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) return std::nullopt;
    return value;
}

// Accepts ASCII from '!' to '~', so spaces, control characters and the bytes of accented letters
// fail. An empty text passes; --tracking-id tests for that itself.
bool isPrintable(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x21 || c > 0x7e) return false;
    return true;
}

// Checks the form only, not that a scene of that name exists.
bool isIdentifier(const std::string& text) {
    if (text.empty() || text.size() > 64) return false;
    for (const char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Thrown while parsing and caught at the end of parseOptions(), which turns it into an
// OptionError; callers see a result, not this exception.
struct Refusal {
    std::string message;
};

using ValueHandler = std::function<void(Options&, const std::string& option, const std::string& value)>;

// An empty string in Options stands for "not given", so --script= would otherwise pass unnoticed.
void needPath(const std::string& option, const std::string& value) {
    if (value.empty()) throw Refusal{option + " needs a non-empty value"};
}

// Built on the first call and shared afterwards. The keys also decide which options take a value:
// a name that is not here is refused as unknown.
const std::map<std::string, ValueHandler>& valueOptions() {
    static const std::map<std::string, ValueHandler> table = {
        {"--script",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.scriptPath = v;
         }},
        {"--assets",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.assetDir = v;
         }},
        {"--data-dir",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.dataDir = v;
         }},
        {"--trace",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.tracePath = v;
         }},
        {"--shots",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.shotsDir = v;
         }},
        {"--stats",
         [](Options& o, const std::string& opt, const std::string& v) {
             needPath(opt, v);
             o.statsPath = v;
         }},
        {"--seed",
         [](Options& o, const std::string& opt, const std::string& v) {
             // Parsed as an unsigned type, so "-1" is refused rather than wrapped, and 4294967296
             // fails as too large.
             const auto seed = parseWhole<std::uint32_t>(v, 0, UINT32_MAX);
             if (!seed) throw Refusal{opt + ": " + quoted(v) + " is not a whole number from 0 to 4294967295"};
             o.seed = *seed;
         }},
        {"--frame-size",
         [](Options& o, const std::string& opt, const std::string& v) {
             // Splits at the first x. "768x1024x2" leaves "1024x2" as the height, which
             // parseWhole() refuses; without an x both sides stay empty.
             const auto x = v.find('x');
             const auto w =
                 x == std::string::npos ? std::nullopt : parseWhole<int>(v.substr(0, x), kMinFrameSide, kMaxFrameSide);
             const auto h =
                 x == std::string::npos ? std::nullopt : parseWhole<int>(v.substr(x + 1), kMinFrameSide, kMaxFrameSide);
             if (!w || !h)
                 throw Refusal{opt + ": " + quoted(v) + " is not WIDTHxHEIGHT in pixels, each from 16 to 8192"};
             o.frameWidth = *w;
             o.frameHeight = *h;
             o.frameSizeGiven = true;
         }},
        {"--banner",
         [](Options& o, const std::string& opt, const std::string& v) {
             // "top:10", "bottom:10", or a plain "10" for the bottom.
             const auto colon = v.find(':');
             const std::string side = colon == std::string::npos ? "bottom" : v.substr(0, colon);
             const std::string number = colon == std::string::npos ? v : v.substr(colon + 1);
             // 0 is a valid banner height and still sets bannerPercent, which is not the same as
             // leaving the option out. ":10" has an empty side and is refused below.
             const auto percent = parseWhole<int>(number, 0, 100);
             if ((side != "top" && side != "bottom") || !percent)
                 throw Refusal{opt + ": " + quoted(v) +
                               " is not a whole percentage from 0 to 100, optionally after top: or bottom:"};
             o.bannerPercent = *percent;
             o.bannerAtTop = side == "top";
         }},
        {"--start-scene",
         [](Options& o, const std::string& opt, const std::string& v) {
             if (!isIdentifier(v)) throw Refusal{opt + ": " + quoted(v) + " is not a scene class name"};
             o.startScene = v;
         }},
        {"--tracking-id",
         [](Options& o, const std::string& opt, const std::string& v) {
             if (v.empty() || v.size() > kMaxTrackingIdLength || !isPrintable(v))
                 throw Refusal{opt + ": the id must be 1 to 128 printable characters without spaces"};
             o.trackingId = v;
         }},
    };
    return table;
}

}  // namespace

// --- public functions ---------------------------------------------------------------

OptionsResult parseOptions(const std::vector<std::string>& args) {
    Options options;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Flags must match the whole argument. "--tour=1" falls through to the value options
            // and is refused there as unknown.
            if (arg == "--headless") {
                options.headless = true;
            } else if (arg == "--tour") {
                options.tour = true;
            } else if (arg == "--help" || arg == "-h") {
                options.help = true;
            } else if (arg == "--version") {
                options.version = true;
            } else if (arg.rfind("--", 0) == 0) {
                const auto eq = arg.find('=');
                // Without an '=' eq is npos and substr returns the whole argument. Only the first
                // '=' splits, so --script=a=b gives the value "a=b".
                const std::string name = arg.substr(0, eq);
                const auto it = valueOptions().find(name);
                if (it == valueOptions().end()) throw Refusal{"unknown option " + quoted(name) + " (see --help)"};
                std::string value;
                if (eq != std::string::npos) {
                    value = arg.substr(eq + 1);
                } else {
                    if (i + 1 >= args.size()) throw Refusal{name + " needs a value"};
                    // Taken as it stands, even when it looks like an option: "--script --tour"
                    // names a file "--tour". Advancing i keeps the loop from reading it again.
                    value = args[++i];
                }
                it->second(options, name, value);
            } else {
                throw Refusal{"unexpected argument " + quoted(arg) + " (see --help)"};
            }
        }
        // Comes before the combination rules, so --headless --help is accepted, but after the
        // loop, so an unknown option beside --help is still refused.
        if (options.help || options.version) return options;
        if (options.tour && !options.scriptPath.empty()) throw Refusal{"--tour and --script cannot be used together"};
        if (options.headless && !options.playsScript()) throw Refusal{"--headless needs --script FILE or --tour"};
    } catch (const Refusal& refusal) {
        return OptionError{refusal.message};
    }
    return options;
}

// The text lives in desktop/usage.txt, compiled in; the manual page is made from the
// same file at build time, so the two never disagree.
std::string usageText() { return usageTextSource(); }

// The two literals are joined at compile time, so TAVOLIN_VERSION must be defined as a quoted
// string.
std::string versionText() { return "tavolin " TAVOLIN_VERSION; }

}  // namespace desktop
