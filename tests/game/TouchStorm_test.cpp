// Touch storms: every scene, started on its own, takes tens of thousands of
// seeded random host events: downs, moves, ups and cancels of up to five
// fingers (several in one report, dragging about as a child's fingers do,
// now and then far off the screen), the Back key, going to the background
// and back, and host callbacks carrying odd text. After each storm the game
// must still be whole: one scene running, the store written and read back,
// and once the game leaves it, no looping sound of the scenes left behind and
// no object left alive that was not alive before.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "app/AppDelegate.h"
#include "app/NativeEntry.h"
#include "app/SceneRegistry.h"
#include "engine/Audio.h"
#include "engine/KeyValueStore.h"
#include "engine/Node.h"
#include "engine/ParticleSystem.h"
#include "engine/Random.h"
#include "engine/Ref.h"
#include "platform/HostCallbacks.h"

namespace {

using engine::TouchPhase;

// --- constants ----------------------------------------------------------------------

constexpr int kRounds = 4;
constexpr int kEventsPerRound = 5000;
constexpr int kFingers = 5;
/// Frames after a round for transitions and scene switches under way to end.
constexpr int kSettleFrames = 180;
/// Longer than any one-shot sound of the game, in seconds.
constexpr double kLongerThanAnyEffect = 600.0;
constexpr float kWidth = 768.f;  // design points
constexpr float kHeight = 1024.f;

/// Texts a confused or hostile host might send with ScaleMyView.
constexpr std::array<const char*, 14> kStrangeHostText = {"",      "90",           "-5",          "abc",  "99999999999",
                                                          "1e309", "nan",          "-2147483648", "0x10", " 90",
                                                          "50%",   "\x01\x7f\xff", "100",         "-0"};

// --- the storm ------------------------------------------------------------------------

/// The host side of a storm: a seeded source of events played on the fixture.
/// Only raw mt19937 draws are used (no std distributions), so the same seed
/// gives the same storm with every standard library.
class Storm {
public:
    explicit Storm(std::uint32_t seed) : m_random(seed) {
        for (auto& f : m_fingers) f = {kWidth / 2, kHeight / 2};
    }

    /// `withBack`: the Back key is among the events (it soon leads back to
    /// the main menu, so only the last round of a storm presses it).
    void play(int events, bool withBack,
              const std::function<void(TouchPhase, std::vector<engine::TouchPoint>)>& touches,
              const std::function<void()>& frame) {
        for (int n = 0; n < events; ++n) {
            const std::uint32_t r = below(100);
            if (r < 80) {
                touches(phase(), points());
            } else if (r < 83) {
                if (withBack) engine::Director::instance().handleBackKey();
            } else if (r < 85) {
                background();
            } else if (r < 87) {
                foreground();
            } else if (r < 89) {
                hostCallback();
            }
            // Several events often share a frame, as they do on a device.
            if (below(3) == 0) frame();
        }
        foreground();
    }

private:
    std::uint32_t below(std::uint32_t n) { return m_random() % n; }
    float within(float side) { return float(below(1u << 16)) / float(1u << 16) * side; }

    TouchPhase phase() {
        const std::uint32_t r = below(100);
        if (r < 25) return TouchPhase::Began;
        if (r < 75) return TouchPhase::Moved;
        if (r < 95) return TouchPhase::Ended;
        return TouchPhase::Cancelled;
    }

    /// One to five fingers; each walks from where it was, jumps somewhere
    /// new, or lands far off the screen.
    std::vector<engine::TouchPoint> points() {
        std::vector<engine::TouchPoint> out;
        const std::uint32_t count = 1 + (below(4) == 0 ? below(kFingers) : 0);
        for (std::uint32_t i = 0; i < count; ++i) {
            const int id = int(below(kFingers));
            engine::Vec2& at = m_fingers[std::size_t(id)];
            const std::uint32_t r = below(100);
            if (r < 70) {
                at.x += within(80.f) - 40.f;
                at.y += within(80.f) - 40.f;
            } else if (r < 95) {
                at = {within(kWidth), within(kHeight)};
            } else {
                at = {within(2e5f) - 1e5f, within(2e5f) - 1e5f};
            }
            const engine::Vec2 view = engine::Director::instance().convertToUI(at);
            out.push_back({id, view.x, view.y});
            // A finger far away comes back to the screen next time.
            if (r >= 95) at = {within(kWidth), within(kHeight)};
        }
        return out;
    }

    void background() {
        if (m_inBackground) return;
        m_inBackground = true;
        if (auto* app = tavolin::AppDelegate::instance()) app->applicationDidEnterBackground();
    }
    void foreground() {
        if (!m_inBackground) return;
        m_inBackground = false;
        if (auto* app = tavolin::AppDelegate::instance()) app->applicationWillEnterForeground();
    }

    void hostCallback() {
        switch (below(4)) {
            case 0:
                tavolin::AndroidJNI::ScaleMyView(kStrangeHostText[below(kStrangeHostText.size())]);
                break;
            case 1:
                tavolin::AndroidJNI::saveShareCallback();
                break;
            case 2:
                tavolin::AndroidJNI::isAdColonyAdAvailable();
                break;
            default:
                tavolin::AndroidJNI::AdColonyVideoShown();
                break;
        }
    }

    std::mt19937 m_random;
    std::array<engine::Vec2, kFingers> m_fingers{};
    bool m_inBackground = false;
};

// --- the tests -------------------------------------------------------------------------

struct StormCase {
    const char* scene;
    std::uint32_t seed;
};

// Test names and failure messages show the scene, not the struct's bytes.
void PrintTo(const StormCase& c, std::ostream* out) { *out << c.scene << " (seed " << c.seed << ")"; }

constexpr StormCase kStorms[] = {
    {"SplashActivity", 101}, {"HelloWorld", 102},  {"LevelScreen", 103}, {"HairStyleSelect", 104},
    {"Hair_Spa", 105},       {"HairDesign1", 106}, {"HairDesign2", 107}, {"HairDesign3", 108},
    {"HairDesign4", 109},    {"HairDesign5", 110}, {"HairDesign6", 111},
};

class TouchStormTest : public gametest::GameTest, public ::testing::WithParamInterface<StormCase> {
protected:
    void touches(TouchPhase phase, const std::vector<engine::TouchPoint>& points) {
        director().handleTouches(phase, std::span<const engine::TouchPoint>(points));
    }

    void expectOneSceneRunning(int round) {
        ASSERT_NE(director().getRunningScene(), nullptr) << "round " << round;
        EXPECT_EQ(director().sceneStackSize(), 1u) << "round " << round;
    }

    /// The store as the game left it is written, read back as a new process
    /// would, and still holds what the start-up wrote.
    void expectStoreLoadable(int round) {
        engine::KeyValueStore& store = engine::KeyValueStore::instance();
        const float scale = store.getFloatForKey("Scale_Ratio", -1.f);
        ASSERT_TRUE(store.flush()) << "round " << round;
        logs.clear();
        store.reset();
        EXPECT_TRUE(store.hasKey("Scale_Ratio")) << "round " << round;
        EXPECT_EQ(store.getFloatForKey("Scale_Ratio", -1.f), scale) << "round " << round;
        EXPECT_FALSE(logged("KeyValueStore")) << "round " << round << ": " << (logs.empty() ? "" : logs.front());
    }
};

TEST_P(TouchStormTest, GameStaysWholeAndLeavesNothingBehind) {
    const StormCase storm = GetParam();

    // What the process keeps for good (the particles' soft dot) is made
    // before counting, so that the count after the storms can match.
    {
        boot(storm.scene);
        runInBareScene(engine::ParticleSystem::createWithTotalParticles(1));
        frames(2);
        tavolin::resetApplication();
        engine::HostBridge::setBackend(&host);
        engine::Random::seed(engine::Random::kDefaultSeed);
        engine::AudioEngine::instance().setObserver(
            [this](const engine::AudioEvent& e) { audio.push_back(engine::formatAudioEvent(e)); });
        host.calls.clear();
    }
    const std::size_t liveBefore = engine::Ref::liveCount();

    boot(storm.scene);
    ASSERT_EQ(runningLayerName(), storm.scene);
    Storm events(storm.seed);
    for (int round = 0; round < kRounds; ++round) {
        events.play(
            kEventsPerRound, round == kRounds - 1,
            [this](TouchPhase p, const std::vector<engine::TouchPoint>& pts) { touches(p, pts); },
            [this] { frames(1); });
        // Every finger lifts before the game is judged.
        std::vector<engine::TouchPoint> all;
        for (int id = 0; id < kFingers; ++id) all.push_back({id, 0.f, 0.f});
        touches(TouchPhase::Cancelled, all);
        frames(kSettleFrames);
        expectOneSceneRunning(round);
        expectStoreLoadable(round);
        if (HasFatalFailure()) return;
    }

    // Leave for a scene of nothing: the looping sounds of every scene the
    // storm went through must have stopped with them.
    runInBareScene(engine::Node::create());
    frames(kSettleFrames);
    engine::AudioEngine& audioEngine = engine::AudioEngine::instance();
    audioEngine.update(kLongerThanAnyEffect);
    EXPECT_EQ(audioEngine.activeEffectCount(), 0u) << "looping effects still playing after the scene was left";

    tavolin::resetApplication();
    EXPECT_EQ(engine::Ref::liveCount(), liveBefore) << "objects left alive by the storms";
}

// A scene added to the game gets its storm too.
TEST(TouchStormTable, CoversEveryRegisteredScene) {
    tavolin::registerAllScenes();
    for (const std::string& name : tavolin::registeredScenes())
        EXPECT_TRUE(
            std::any_of(std::begin(kStorms), std::end(kStorms), [&](const StormCase& c) { return name == c.scene; }))
            << name << " has no storm";
}

INSTANTIATE_TEST_SUITE_P(EveryScene, TouchStormTest, ::testing::ValuesIn(kStorms),
                         [](const ::testing::TestParamInfo<StormCase>& info) { return std::string(info.param.scene); });

}  // namespace
