/*
 * Connects a test to the game through the engine's process-wide objects. Java-side calls, log
 * lines and audio events each arrive through a callback and are kept as text in a list, which the
 * query helpers search by substring. SetUp puts the host, the folders and the callbacks in place
 * before boot() creates the surface. After that, game time passes only as a test steps the
 * director.
 */
#include "GameFixture.h"

#include <algorithm>
#include <random>

#include "app/Globals.h"
#include "app/NativeEntry.h"
#include "engine/Audio.h"
#include "engine/FileSystem.h"
#include "engine/KeyValueStore.h"
#include "engine/MessageBox.h"
#include "engine/Random.h"
#include "engine/SpriteFrameCache.h"
#include "engine/TextureCache.h"
#include "platform/HostClasses.h"

namespace gametest {

using namespace tavolin::hostclass;

RecordingHost::RecordingHost() = default;

void RecordingHost::add(const std::string& cls, const std::string& name, const std::string& sig,
                        engine::HostValue result) {
    // The callback runs after add() has returned, so it keeps copies of the strings and the
    // result. It also keeps this, so the host has to stay at one address while the method can be
    // called.
    registerStatic(cls, name, sig, [this, cls, name, sig, result](const std::vector<engine::HostArg>& args) {
        std::string line = cls + "." + name + " " + sig;
        for (const auto& a : args) {
            // Strings are quoted, so the text "3" and the number 3 give different lines. An
            // argument that is neither a string nor a 32-bit integer must be a bool, or std::get
            // throws.
            if (auto* s = std::get_if<std::string>(&a))
                line.append(" \"").append(*s).append("\"");
            else if (auto* i = std::get_if<std::int32_t>(&a))
                line.append(" ").append(std::to_string(*i));
            else
                line += std::get<bool>(a) ? " true" : " false";
        }
        calls.push_back(line);
        return result;
    });
}

void RecordingHost::registerAll(const std::string& skippedClass) {
    auto want = [&](const char* cls) { return skippedClass != cls; };
    if (want(kActivity)) {
        for (const char* m : {"showMore", "hideMore", "mainScreenTrue", "mainScreenFalse", "getInstance"})
            add(kActivity, m, kActivityInstanceSig);
        add(kActivity, "call_multilang", kStringVoidSig);
        // getAd has to hand out an object, because adshow and adhide are instance methods and need
        // one to be called on.
        const engine::HostObject ad = createObject("com/elvora/tavolin/AdView");
        add(kActivity, "getAd", kActivityInstanceSig, engine::HostValue::makeObject(ad));
        for (const char* m : {"adshow", "adhide"})
            registerInstance("com/elvora/tavolin/AdView", m, kVoidSig,
                             [this, m](engine::HostObject, const std::vector<engine::HostArg>&) {
                                 calls.push_back(std::string("AdView.") + m + " ()V");
                                 return engine::HostValue{};
                             });
    }
    if (want(kEngineActivity)) add(kEngineActivity, "showInterstitialAd", kVoidSig);
    if (want(kBridge)) add(kBridge, "SaveImageAndroidJNI", kStringVoidSig);
    if (want(kGLSurfaceView)) {
        add(kGLSurfaceView, "multitouchon", kVoidSig);
        add(kGLSurfaceView, "multitouchoff", kVoidSig);
    }
    if (want(kVideoAd)) add(kVideoAd, "showAdColonyVideoAd", kVoidSig);
    if (want(kAnalytics)) {
        add(kAnalytics, "setTrackerWithTrackingId", kStringVoidSig);
        add(kAnalytics, "sendScreen", kStringVoidSig);
        add(kAnalytics, "sendEvent", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V");
        add(kAnalytics, "setCustomDimension", "(ILjava/lang/String;)V");
        add(kAnalytics, "setDispatchInterval", "(I)V");
        add(kAnalytics, "setTrackUncaughtExceptions", "(Z)V");
    }
}

std::vector<std::string> RecordingHost::names() const {
    std::vector<std::string> out;
    for (const auto& c : calls) {
        // Class paths use slashes, so the first dot ends the class and the first space ends the
        // name: "com/elvora/tavolin/Analytics.sendScreen (Ljava/lang/String;)V" gives sendScreen.
        // Dots and spaces in the arguments come later and do not matter.
        const auto dot = c.find('.');
        const auto space = c.find(' ');
        out.push_back(c.substr(dot + 1, space - dot - 1));
    }
    return out;
}

bool RecordingHost::called(const std::string& name) const {
    for (const auto& n : names())
        if (n == name) return true;
    return false;
}

void GameTest::SetUp() {
    tavolin::resetApplication();
    host.registerAll();
    engine::HostBridge::setBackend(&host);
    engine::Random::seed(engine::Random::kDefaultSeed);

    // Seeded once per process from the random device, so that test processes running side by side
    // are unlikely to share a folder. Later tests in the same process take the next number.
    static std::mt19937 salt{std::random_device{}()};
    dataDir = std::filesystem::temp_directory_path() / ("tavolin-test-" + std::to_string(salt()));
    std::filesystem::create_directories(dataDir);
    engine::FileSystem::setWritablePath(dataDir.string());
    engine::FileSystem::setAssetRoot(TAVOLIN_ASSET_DIR);
    engine::KeyValueStore::instance().reset();

    m_previousSink = engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
    engine::AudioEngine::instance().setObserver(
        [this](const engine::AudioEvent& e) { audio.push_back(engine::formatAudioEvent(e)); });
}

void GameTest::TearDown() {
    // The application ends while this test's sink and folder are still in place, so what it logs
    // on the way out goes to logs. The removal below reports a failure through ec instead of
    // throwing.
    tavolin::resetApplication();
    engine::setLogSink(m_previousSink);
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

void GameTest::boot(const std::string& firstScene) {
    tavolin::AppConfig config;
    config.firstScene = firstScene;
    tavolin::nativeSurfaceCreated(768, 1024, config);
    // A frame of no duration brings in the first scene without using up game time.
    director().stepFrame(0);
}

void GameTest::frames(int n) {
    for (int i = 0; i < n; ++i) director().stepFrame(kStep);
}

// Rounds to the nearest frame: 0.45 s gives 27.5, cut to 27. Without the added 0.5, a product that
// falls just below a whole number would lose a frame.
void GameTest::advance(double seconds) { frames(int(seconds * 60.0 + 0.5)); }

void GameTest::touch(engine::TouchPhase phase, float gx, float gy, int id) {
    const engine::Vec2 view = director().convertToUI({gx, gy});
    const engine::TouchPoint p{id, view.x, view.y};
    director().handleTouches(phase, std::span<const engine::TouchPoint>(&p, 1));
}

void GameTest::tap(float gx, float gy, int id) {
    touch(engine::TouchPhase::Began, gx, gy, id);
    touch(engine::TouchPhase::Ended, gx, gy, id);
}

bool GameTest::logged(const std::string& needle) const {
    for (const auto& l : logs)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

int GameTest::screensSent(const std::string& layerName) const {
    // The quotes are part of the search, so a longer name that begins the same way, such as
    // LevelScreen2 for LevelScreen, is not counted.
    const std::string screen = "\"Tavolin_" + layerName + "\"";
    return int(std::count_if(host.calls.begin(), host.calls.end(), [&](const std::string& call) {
        return call.find("sendScreen") != std::string::npos && call.find(screen) != std::string::npos;
    }));
}

bool GameTest::heard(const std::string& needle) const { return heardCount(needle) > 0; }

int GameTest::heardCount(const std::string& needle) const {
    return int(std::count_if(audio.begin(), audio.end(),
                             [&](const std::string& a) { return a.find(needle) != std::string::npos; }));
}

std::string GameTest::runningLayerName() const {
    engine::Scene* scene = engine::Director::instance().getRunningScene();
    if (!scene || scene->getChildren().empty()) return {};
    return scene->getChildren().front()->typeName();
}

engine::Scene* GameTest::runInBareScene(engine::Node* node) {
    engine::Scene* scene = engine::Scene::create();
    scene->addChild(node);
    director().replaceScene(scene);
    // The replacement takes effect in a frame, so node is running only once this one is done.
    frames(1);
    return scene;
}

}  // namespace gametest
