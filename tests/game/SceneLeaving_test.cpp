// Leaving a scene by its buttons: what the player hears comes first (the
// effects stopped, the click), and only then is the next scene built, with
// the host calls its set-up makes. One table over every scene's way out.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/Audio.h"
#include "engine/MenuItem.h"
#include "kit/VyrButton.h"
#include "kit/VyrButtonImage.h"
#include "scenes/HairDesignBase.h"
#include "scenes/HairStyleSelect.h"
#include "scenes/Hair_Spa.h"
#include "scenes/HelloWorld.h"
#include "scenes/LevelScreen.h"

using tavolin::VyrButtonImage;

using tavolin::Hair_Spa;
using tavolin::HairDesignBase;
using tavolin::HairStyleSelect;
using tavolin::HelloWorld;
using tavolin::LevelScreen;

using namespace engine;

namespace {

/// Where a node's anchor is on screen (design points).
Vec2 onScreen(const Node* node) { return node->getParent()->convertToWorldSpace(node->getPosition()); }

struct LeaveCase {
    const char* name;
    const char* fromScene;
    /// Seconds to wait after the start, so the buttons have arrived.
    double settle;
    /// Seconds to wait after the tap, for leavings that wait out an effect.
    double after;
    /// The button to tap, found in the running scene's layer.
    std::function<const Node*(Layer*)> button;
    /// Sounds, in order, that must be heard before the next scene is built.
    std::vector<std::string> sounds;
    /// The host call the next scene's set-up makes first, and that scene.
    const char* nextSetUpCall;
    const char* nextScene;
};

void PrintTo(const LeaveCase& c, std::ostream* os) { *os << c.name; }

template <class T, class F>
std::function<const Node*(Layer*)> item(F pick) {
    return [pick](Layer* layer) -> const Node* {
        auto* scene = dynamic_cast<T*>(layer);
        return scene ? pick(*scene) : nullptr;
    };
}

const std::string kStopAll = "audio: stop all effects";
const std::string kClick = "audio: effect \"other button.mp3\"";
const std::string kOtherClick = "audio: effect \"Other button.ogg\"";
constexpr const char* kDesignNames[] = {"HairDesign1", "HairDesign2", "HairDesign3",
                                        "HairDesign4", "HairDesign5", "HairDesign6"};
constexpr const char* kDesignCaseNames[] = {"HairStyleSelectDesign1", "HairStyleSelectDesign2",
                                            "HairStyleSelectDesign3", "HairStyleSelectDesign4",
                                            "HairStyleSelectDesign5", "HairStyleSelectDesign6"};

std::vector<LeaveCase> leaveCases() {
    std::vector<LeaveCase> cases;
    for (const char* design : kDesignNames)
        cases.push_back({design,
                         design,
                         0.5,
                         0,
                         item<HairDesignBase>([](HairDesignBase& d) { return d.backItem; }),
                         {kStopAll, kClick},
                         "showInterstitialAd",
                         "LevelScreen"});
    cases.push_back({"Hair_SpaBack",
                     "Hair_Spa",
                     0.5,
                     0,
                     item<Hair_Spa>([](Hair_Spa& s) { return s.backItem; }),
                     {kStopAll, kClick},
                     "showInterstitialAd",
                     "LevelScreen"});
    cases.push_back({"Hair_SpaNext",
                     "Hair_Spa",
                     0.5,
                     0,
                     item<Hair_Spa>([](Hair_Spa& s) { return s.nextItem; }),
                     {kStopAll, kClick},
                     "showInterstitialAd",
                     "HairStyleSelect"});
    const auto level = [](VyrButtonImage* LevelScreen::*field) {
        return item<LevelScreen>([field](LevelScreen& s) { return s.*field; });
    };
    cases.push_back({"LevelScreenBack",
                     "LevelScreen",
                     1.2,
                     0,
                     level(&LevelScreen::backItem),
                     {kOtherClick},
                     "showMore",
                     "HelloWorld"});
    cases.push_back(
        {"LevelScreenSpa", "LevelScreen", 1.2, 2, level(&LevelScreen::spaItem), {kOtherClick}, "hideMore", "Hair_Spa"});
    cases.push_back({"LevelScreenStyle",
                     "LevelScreen",
                     1.2,
                     2,
                     level(&LevelScreen::styleItem),
                     {kOtherClick},
                     "showInterstitialAd",
                     "HairStyleSelect"});
    cases.push_back({"HairStyleSelectBack",
                     "HairStyleSelect",
                     1.8,
                     0,
                     item<HairStyleSelect>([](HairStyleSelect& s) { return s.backItem; }),
                     {kOtherClick},
                     "showInterstitialAd",
                     "LevelScreen"});
    for (int n = 1; n <= 6; ++n)
        cases.push_back({kDesignCaseNames[n - 1],
                         "HairStyleSelect",
                         1.8,
                         2,
                         item<HairStyleSelect>([n](HairStyleSelect& s) { return s.designItem[std::size_t(n)]; }),
                         {kOtherClick},
                         "mainScreenFalse",
                         kDesignNames[n - 1]});
    cases.push_back({"HelloWorldPlay",
                     "HelloWorld",
                     3.2,
                     0,
                     item<HelloWorld>([](HelloWorld& s) { return s.playItem; }),
                     {"audio: effect \"Play Button.ogg\""},
                     "showInterstitialAd",
                     "LevelScreen"});
    return cases;
}

class SceneLeaving : public gametest::GameTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(SceneLeaving, SoundsComeBeforeTheNextSceneIsBuilt) {
    const LeaveCase& c = GetParam();
    // One log of host calls and sounds, in the order they happen.
    AudioEngine::instance().setObserver([this](const AudioEvent& e) { host.calls.push_back(formatAudioEvent(e)); });
    boot(c.fromScene);
    advance(c.settle);
    Layer* layer = runningLayer<Layer>();
    ASSERT_NE(layer, nullptr);
    const Node* button = c.button(layer);
    ASSERT_NE(button, nullptr);
    host.calls.clear();
    const Vec2 at = onScreen(button);
    tap(at.x, at.y);
    advance(c.after);
    frames(1);
    EXPECT_EQ(runningLayerName(), c.nextScene);

    // The sounds, in their order, each before any host call of the way out.
    const std::vector<std::string> log = host.calls;
    const auto isSound = [](const std::string& line) { return line.rfind("audio: ", 0) == 0; };
    const auto firstHostCall = std::find_if_not(log.begin(), log.end(), isSound);
    auto from = log.begin();
    for (const std::string& sound : c.sounds) {
        const auto found =
            std::find_if(from, log.end(), [&](const std::string& line) { return line.rfind(sound, 0) == 0; });
        ASSERT_NE(found, log.end()) << sound << " not heard after what came before it";
        EXPECT_LT(found, firstHostCall) << sound << " came after the host call " << *firstHostCall;
        from = found + 1;
    }
    // And the next scene was built after them: its set-up's host call is there.
    const auto setUp = std::find_if(firstHostCall, log.end(), [&](const std::string& line) {
        return line.find(std::string(".") + c.nextSetUpCall + " ") != std::string::npos;
    });
    EXPECT_NE(setUp, log.end()) << "no " << c.nextSetUpCall << " from " << c.nextScene << "'s set-up";
}

INSTANTIATE_TEST_SUITE_P(EveryScene, SceneLeaving, ::testing::ValuesIn(leaveCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
