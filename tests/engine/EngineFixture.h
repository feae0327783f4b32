#pragma once
// A fresh engine per test: the Director reset before and after, a view of
// the design size, and helpers to step fixed frames and touch in design
// points.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/Log.h"
#include "engine/Ref.h"
#include "engine/Scene.h"

namespace enginetest {

class EngineTest : public ::testing::Test {
protected:
    static constexpr double kStep = 1.0 / 60.0;

    void SetUp() override {
        engine::Director::instance().reset();
        engine::Director::instance().createView();
        m_previousSink = engine::setLogSink([this](const std::string& line) { logs.push_back(line); });
        engine::resetLogOnce();
    }
    void TearDown() override {
        engine::Director::instance().reset();
        engine::setLogSink(m_previousSink);
    }

    engine::Director& director() { return engine::Director::instance(); }

    /// Runs `scene` as the first scene and lets it enter.
    engine::Scene* runScene(engine::Scene* scene = nullptr) {
        if (!scene) scene = engine::Scene::create();
        director().runWithScene(scene);
        director().stepFrame(0);
        return scene;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) director().stepFrame(kStep);
    }
    /// Advances by whole frames of 1/60 s covering `seconds`.
    void advance(double seconds) { frames(int(seconds * 60.0 + 0.5)); }

    /// One touch event at a design point (converted to view pixels, as the host sends).
    void touch(engine::TouchPhase phase, float x, float y, int id = 0) {
        const engine::Vec2 view = director().convertToUI({x, y});
        const engine::TouchPoint p{id, view.x, view.y};
        director().handleTouches(phase, std::span<const engine::TouchPoint>(&p, 1));
    }
    void tap(float x, float y, int id = 0) {
        touch(engine::TouchPhase::Began, x, y, id);
        touch(engine::TouchPhase::Ended, x, y, id);
    }

    bool logged(const std::string& needle) const {
        for (const auto& l : logs)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }

    std::vector<std::string> logs;

private:
    engine::LogSink m_previousSink;
};

}  // namespace enginetest
