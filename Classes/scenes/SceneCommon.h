#pragma once
// What every scene of the game does the same way: making its layer and its
// scene, reading the finger into the layer's space, refusing a second scene
// change, and the menus' shared backdrop (background, twinkling stars, the
// burst at a chosen button).

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Scene.h"

namespace engine {
class Node;
class ParticleSystem;
class Sprite;
}  // namespace engine

namespace scenes {

/// A new layer of type T after its init() (autoreleased); nullptr, with the
/// half-made layer freed, when the set-up fails.
template <class T>
T* createLayer() {
    auto* layer = new T();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

/// A new scene (autoreleased) holding one new T layer; nullptr when the
/// layer cannot be set up.
template <class T>
engine::Scene* sceneOf() {
    engine::Scene* scene = engine::Scene::create();
    T* layer = T::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

/// The first touch of the set, from view pixels into `layer`'s space (grid
/// units under the finger, also while a banner squeezes the view), stored in
/// `point`; false, and `point` untouched, for an empty set.
bool touchInLayer(const engine::Layer& layer, const engine::TouchSet& touches, engine::Vec2& point);

/// Once a scene has asked for the next one, further requests until the
/// switch is carried out (next frame) are refused: several touch events and
/// keys can arrive within one frame, and the last request would otherwise
/// win (a Back key beaten by a change falling due in the same frame) or
/// build the next scene twice.
class SceneExit {
public:
    /// True while this scene has asked for no change yet; otherwise logs
    /// "<scene>: already leaving; <by> ignored" and returns false.
    [[nodiscard]] bool open(const engine::Node& scene, const char* by) const;
    /// From now on every request is refused.
    void close() { m_leaving = true; }
    /// open() and, when it is, close(): true only for the first request.
    [[nodiscard]] bool begin(const engine::Node& scene, const char* by) {
        if (!open(scene, by)) return false;
        close();
        return true;
    }
    [[nodiscard]] bool leaving() const { return m_leaving; }

private:
    bool m_leaving = false;
};

/// What a scene does as it leaves by one of its buttons: every effect
/// stopped, the click "other button.mp3", and no more touches or keys for
/// this layer. The caller then asks for the next scene.
void leaveWithClick(engine::Layer& layer);

/// A full-window picture at the grid centre, stretched to the window.
engine::Sprite* addBackdrop(engine::Layer& layer, const char* file);
/// The menus' twinkling stars over the whole window, stretched; nullptr when
/// the definition could not be read.
engine::ParticleSystem* addStars(engine::Layer& layer);
/// The burst a menu fires at the chosen button: stopped, stretched, drawn at
/// `z` above the buttons; nullptr when the definition could not be read.
engine::ParticleSystem* addSelectBurst(engine::Layer& layer, int z);

}  // namespace scenes
