/*
 * Checks how the runner's command line is parsed, without starting the runner. parseOptions
 * returns either an Options or an OptionError, and the tests split along that line. Accepted lines
 * go through a helper that unwraps the Options and reports a refusal as a failure, while refused
 * lines come from a table that pairs arguments with the full message. The argument lists hold no
 * program name, so the first element is already an option.
 */
#include "Options.h"

#include <gtest/gtest.h>

namespace {

using namespace desktop;

// ADD_FAILURE marks the test as failed but does not stop it, and a refusal then yields default
// Options. The caller's checks still run, so later mismatches may only follow from the refusal
// printed first.
Options accepted(const std::vector<std::string>& args) {
    const OptionsResult r = parseOptions(args);
    if (const auto* e = std::get_if<OptionError>(&r)) ADD_FAILURE() << "refused: " << e->message;
    return std::holds_alternative<Options>(r) ? std::get<Options>(r) : Options{};
}

TEST(RunnerOptions, EveryOptionWithItsValue) {
    const Options o = accepted({"--headless",  "--script",      "a.script", "--assets", "/as",    "--data-dir",
                                "/data",       "--trace",       "-",        "--shots",  "/shots", "--seed",
                                "4294967295",  "--frame-size",  "600x800",  "--banner", "10",     "--start-scene",
                                "HairDesign3", "--tracking-id", "UA-1-2",   "--stats",  "/s.txt"});
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.scriptPath, "a.script");
    EXPECT_EQ(o.assetDir, "/as");
    EXPECT_EQ(o.dataDir, "/data");
    EXPECT_EQ(o.tracePath, "-");
    EXPECT_EQ(o.shotsDir, "/shots");
    // The largest seed taken, 2^32 - 1; the refused table holds the next number up.
    EXPECT_EQ(o.seed, 4294967295u);
    EXPECT_EQ(o.frameWidth, 600);
    EXPECT_EQ(o.frameHeight, 800);
    EXPECT_TRUE(o.frameSizeGiven);
    EXPECT_EQ(o.bannerPercent, 10);
    EXPECT_EQ(o.startScene, "HairDesign3");
    EXPECT_EQ(o.trackingId, "UA-1-2");
    EXPECT_EQ(o.statsPath, "/s.txt");
}

TEST(RunnerOptions, BannerTakesASideAndAPlainNumberIsTheBottom) {
    struct Case {
        const char* value;
        int percent;
        bool atTop;
    };
    // Both ends of the range, 0 and 100, are valid after a side. The side is kept apart from the
    // number, so top:0 still sets bannerAtTop.
    for (const Case& c : {Case{"10", 10, false}, Case{"bottom:25", 25, false}, Case{"top:10", 10, true},
                          Case{"top:0", 0, true}, Case{"bottom:100", 100, false}}) {
        const Options o = accepted({"--banner", c.value});
        EXPECT_EQ(o.bannerPercent, c.percent) << c.value;
        EXPECT_EQ(o.bannerAtTop, c.atTop) << c.value;
    }
}

TEST(RunnerOptions, DefaultsAndTheEqualsForm) {
    // An empty command line is valid and means a windowed run without a script; only --headless
    // requires one or a tour.
    const Options plain = accepted({});
    EXPECT_FALSE(plain.headless);
    EXPECT_FALSE(plain.playsScript());
    EXPECT_EQ(plain.frameWidth, 768);
    EXPECT_EQ(plain.frameHeight, 1024);
    EXPECT_FALSE(plain.seed);
    EXPECT_FALSE(plain.bannerPercent);

    EXPECT_FALSE(plain.bannerAtTop);

    // The frame size uses both limits at once, 16 and 8192, so an off-by-one in either comparison
    // would refuse it. --tour is there because --headless is refused without something to play.
    const Options eq = accepted({"--tour", "--headless", "--seed=7", "--frame-size=16x8192"});
    EXPECT_TRUE(eq.tour);
    EXPECT_EQ(eq.seed, 7u);
    EXPECT_EQ(eq.frameWidth, 16);
    EXPECT_EQ(eq.frameHeight, 8192);
}

TEST(RunnerOptions, HelpAndVersionNeedNothingElse) {
    EXPECT_TRUE(accepted({"--help"}).help);
    // --headless alone is an error, yet with --version it passes, so a request for help or version
    // must be honoured before that requirement is checked.
    EXPECT_TRUE(accepted({"--headless", "--version"}).version);
    EXPECT_NE(usageText().find("--start-scene NAME"), std::string::npos);
    EXPECT_EQ(versionText().rfind("tavolin ", 0), 0u);
}

// Arguments with the exact message they must give. The comparison is on the whole text, so
// rewording a message in the parser means changing its rows here.
struct BadOption {
    std::vector<std::string> args;
    const char* message;
};

class RunnerBadOption : public ::testing::TestWithParam<BadOption> {};

TEST_P(RunnerBadOption, IsRefusedWithOneLine) {
    const OptionsResult r = parseOptions(GetParam().args);
    // Stops here if the line was accepted, since std::get on the wrong alternative would throw.
    ASSERT_TRUE(std::holds_alternative<OptionError>(r));
    EXPECT_EQ(std::get<OptionError>(r).message, GetParam().message);
}

// Rows sit just outside a limit where there is one: 4294967296 for the seed, 101 for the banner.
// Others check that the whole value is read, so 12abc is not taken as 12, and that an empty value
// after the equals sign gets a different message from a missing one.
INSTANTIATE_TEST_SUITE_P(
    Refused, RunnerBadOption,
    ::testing::Values(
        BadOption{{"--fullscreen"}, "unknown option \"--fullscreen\" (see --help)"},
        BadOption{{"play.script"}, "unexpected argument \"play.script\" (see --help)"},
        BadOption{{"--headless"}, "--headless needs --script FILE or --tour"},
        BadOption{{"--tour", "--script", "a"}, "--tour and --script cannot be used together"},
        BadOption{{"--script"}, "--script needs a value"}, BadOption{{"--trace="}, "--trace needs a non-empty value"},
        BadOption{{"--seed", "-1"}, "--seed: \"-1\" is not a whole number from 0 to 4294967295"},
        BadOption{{"--seed", "4294967296"}, "--seed: \"4294967296\" is not a whole number from 0 to 4294967295"},
        BadOption{{"--seed", "12abc"}, "--seed: \"12abc\" is not a whole number from 0 to 4294967295"},
        BadOption{{"--frame-size", "768"}, "--frame-size: \"768\" is not WIDTHxHEIGHT in pixels, each from 16 to 8192"},
        BadOption{{"--frame-size", "8x1024"},
                  "--frame-size: \"8x1024\" is not WIDTHxHEIGHT in pixels, each from 16 to 8192"},
        BadOption{{"--frame-size", "768x99999"},
                  "--frame-size: \"768x99999\" is not WIDTHxHEIGHT in pixels, each from 16 to 8192"},
        BadOption{{"--banner", "101"}, "--banner: \"101\" is not a whole percentage from 0 to 100, optionally after top: or bottom:"},
        BadOption{{"--banner", "ten"}, "--banner: \"ten\" is not a whole percentage from 0 to 100, optionally after top: or bottom:"},
        BadOption{{"--banner", "left:10"}, "--banner: \"left:10\" is not a whole percentage from 0 to 100, optionally after top: or bottom:"},
        BadOption{{"--banner", "top:"}, "--banner: \"top:\" is not a whole percentage from 0 to 100, optionally after top: or bottom:"},
        BadOption{{"--banner", "top:101"}, "--banner: \"top:101\" is not a whole percentage from 0 to 100, optionally after top: or bottom:"},
        BadOption{{"--start-scene", "../x"}, "--start-scene: \"../x\" is not a scene class name"},
        BadOption{{"--tracking-id", "two words"},
                  "--tracking-id: the id must be 1 to 128 printable characters without spaces"}));

}  // namespace
