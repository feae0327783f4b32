#pragma once
// Boots the game headless on the generated assets, with a recording host, a
// fresh store in a temporary writable directory and a fixed time step.
// Helpers touch in design-grid points and advance game time.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/HostBridge.h"
#include "engine/Log.h"
#include "engine/Scene.h"

namespace gametest {

/// Serves every Java-side method the game calls and records each call as
/// "Class.name signature [args]"; `drop()` leaves a class out (a host that lacks it).
class RecordingHost : public engine::InProcessHost {
public:
    RecordingHost();
    /// Registers every method of the game's host classes except those of `skippedClass`.
    void registerAll(const std::string& skippedClass = {});
    /// Calls recorded so far, in order: "com/elvora/tavolin/Tavolin.showMore ()L...;".
    std::vector<std::string> calls;
    /// Only the method names, in order.
    [[nodiscard]] std::vector<std::string> names() const;
    [[nodiscard]] bool called(const std::string& name) const;

private:
    void add(const std::string& cls, const std::string& name, const std::string& sig, engine::HostValue result = {});
};

class GameTest : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;

    void SetUp() override;
    void TearDown() override;

    /// The surface-created entry at 768 x 1024 and one frame: the first scene runs.
    void boot(const std::string& firstScene = "SplashActivity");
    engine::Director& director() { return engine::Director::instance(); }
    void frames(int n);
    /// Whole frames of 1/60 s covering `seconds`.
    void advance(double seconds);
    void touch(engine::TouchPhase phase, float gx, float gy, int id = 0);
    void tap(float gx, float gy, int id = 0);
    [[nodiscard]] bool logged(const std::string& needle) const;
    [[nodiscard]] std::string runningLayerName() const;
    /// Replaces the running scene by a bare scene holding only `node` and
    /// runs one frame, so `node` is running with no scene layer taking touches.
    /// Needs boot() first.
    engine::Scene* runInBareScene(engine::Node* node);
    /// The running scene's layer (its first child) as a T, or nullptr.
    template <class T>
    [[nodiscard]] T* runningLayer() const {
        engine::Scene* scene = engine::Director::instance().getRunningScene();
        if (!scene || scene->getChildren().empty()) return nullptr;
        return dynamic_cast<T*>(scene->getChildren().front());
    }
    /// True when an audio event's trace form contains `needle`
    /// (`effect "Play Button.ogg"`, `music volume 10`).
    [[nodiscard]] bool heard(const std::string& needle) const;
    /// How many audio events' trace forms contain `needle`.
    [[nodiscard]] int heardCount(const std::string& needle) const;
    /// How many times a scene of class `layerName` was set up, read from its
    /// analytics screen ("Tavolin_LevelScreen") in the host's calls.
    [[nodiscard]] int screensSent(const std::string& layerName) const;

    RecordingHost host;
    std::vector<std::string> logs;
    /// Every audio event since SetUp, in its trace form
    /// ("audio: effect \"BG.ogg\" loop=1 id=1"); a test's own observer replaces this one.
    std::vector<std::string> audio;
    std::filesystem::path dataDir;

private:
    engine::LogSink m_previousSink;
};

}  // namespace gametest
