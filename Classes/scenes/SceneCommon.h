#pragma once
// What every scene of the game does the same way: making its layer and its
// scene, placing and stretching pictures on the grid, scaling a particle
// system's sizes, reading the finger into the layer's space, refusing a
// second scene change, and the menus' shared backdrop (background,
// twinkling stars, the burst at a chosen button).

#include "engine/Geometry.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "kit/VyrGrid.h"

namespace engine {
class Node;
class ParticleSystem;
class Sprite;
}  // namespace engine

namespace tavolin {
class VyrImage;
}  // namespace tavolin

namespace tavolin::scenes {

/// A new layer of type T after its init() (autoreleased); nullptr, with the
/// half-made layer freed, when the set-up fails.
template <class T>
[[nodiscard]] T* createLayer() {
    auto* layer = new T();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

/// A new scene (autoreleased) holding one new T layer (T::create()); nullptr
/// when the layer cannot be set up, so the caller's scene change does
/// nothing rather than show an empty scene. Every scene class's scene()
/// is this.
template <class T>
[[nodiscard]] engine::Scene* sceneOf() {
    engine::Scene* scene = engine::Scene::create();
    T* layer = T::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

/// `node` stretched with the grid (x by fx(), y by fy()) and returned, so a
/// creation can be wrapped; nullptr stays nullptr.
template <class N>
N* stretched(N* node) {
    if (node) {
        node->setScaleX(fx());
        node->setScaleY(fy());
    }
    return node;
}

/// A picture at grid point `at`, added to `parent` (none: not added) at `z`,
/// at its own size. A missing picture leaves it empty (the cache has said so).
VyrImage* addPicture(engine::Node* parent, const char* file, GridPoint at, int z = 0);
/// addPicture(), stretched with the grid.
VyrImage* addStretchedPicture(engine::Node* parent, const char* file, GridPoint at, int z = 0);

/// Multiplies a particle system's start and end sizes and their variances by
/// `factor` (a system drawn at the grid's scale). An end size "same as the
/// start size" is a marker, not a size, and stays as it is.
void scaleSizes(engine::ParticleSystem& system, float factor);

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

}  // namespace tavolin::scenes
