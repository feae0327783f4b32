#pragma once
// Kit tests: the game booted headless on an empty first scene, then a bare
// scene holding one plain layer (`root`) that the test builds on.

#include "GameFixture.h"
#include "engine/Layer.h"

namespace gametest {

class KitTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        boot("KitBareScene");  // no such scene: the game starts on an empty one
        root = engine::Layer::create();
        runInBareScene(root);
    }

    /// Lines logged since the test cleared `logs`, containing `needle`.
    [[nodiscard]] int countLogged(const std::string& needle) const {
        int n = 0;
        for (const auto& l : logs) n += l.find(needle) != std::string::npos ? 1 : 0;
        return n;
    }

    engine::Layer* root = nullptr;  // owned by the running scene
};

}  // namespace gametest
