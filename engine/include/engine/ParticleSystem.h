#pragma once
// Particle systems: an emitter node that spawns short-lived textured quads
// from a particle definition (the .plist files that particle designer tools
// write) and moves them every frame.
//
// Two ways of moving: gravity mode (a start velocity along an angle, plus
// gravity, radial and tangential acceleration) and radius mode (particles
// orbit the emitter, their radius going from a start to an end value).
// Sizes, colours and spins go linearly from their start to their end value
// over each particle's life.
//
// By default particles live in the system's parent space ("free"): moving,
// turning or scaling the emitter changes where new particles are born, while
// those already out stay where they were, in the geometry they were born in.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/Ref.h"

namespace engine {

class PlistValue;
class Texture2D;

// --- types ---------------------------------------------------------------------------

/// How particles move; the numbers are those of the definition files.
enum class EmitterMode : int { Gravity = 0, Radius = 1 };

/// Which space particles live in.
enum class ParticlePositionType {
    /// The system's parent space: old particles stay behind when the emitter moves.
    Free,
    /// The system's own space: every particle moves with the emitter.
    Grouped,
};

/// Everything a definition file can say, with the value each missing key takes.
/// Angles in degrees, distances in points, times in seconds, colours 0..1.
struct ParticleDefinition {
    /// Pool size: never more particles alive at once. Usually 10..500.
    int maxParticles = 100;
    /// Seconds of emission after a (re)start; kDurationForever (-1) emits until stopped.
    float duration = -1.f;
    EmitterMode emitterMode = EmitterMode::Gravity;

    /// Direction of the start velocity (gravity) or start angle around the
    /// emitter (radius): degrees counter-clockwise from +x, so 90 is up.
    float angle = 90.f;
    float angleVar = 0.f;

    // Gravity mode.
    float speed = 0.f;  // points per second
    float speedVar = 0.f;
    Vec2 gravity;             // points per second squared; y up
    float radialAccel = 0.f;  // away from the emitter, points per second squared
    float radialAccelVar = 0.f;
    float tangentialAccel = 0.f;  // counter-clockwise around the emitter
    float tangentialAccelVar = 0.f;

    // Radius mode.
    float startRadius = 0.f;  // "maxRadius": where a particle starts
    float startRadiusVar = 0.f;
    float endRadius = 0.f;  // "minRadius": where it ends
    float endRadiusVar = 0.f;
    float rotatePerSecond = 0.f;  // degrees per second, counter-clockwise
    float rotatePerSecondVar = 0.f;

    float life = 1.f;  // seconds
    float lifeVar = 0.f;

    float startSize = 16.f;  // points, the side of the particle's square
    float startSizeVar = 0.f;
    /// kSizeSameAsStart (-1): each particle keeps its start size.
    float endSize = -1.f;
    float endSizeVar = 0.f;

    float startSpin = 0.f;  // degrees, clockwise like a node's rotation
    float startSpinVar = 0.f;
    float endSpin = 0.f;
    float endSpinVar = 0.f;

    Color4F startColor{1.f, 1.f, 1.f, 1.f};
    Color4F startColorVar;
    Color4F endColor{1.f, 1.f, 1.f, 0.f};
    Color4F endColorVar;

    /// Where the designer placed the emitter; the system starts at this position.
    Vec2 sourcePosition;
    /// Particles are born up to this far from the emitter along each axis.
    Vec2 posVar;

    BlendFunc blend{BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
    /// Picture loaded through the texture cache; empty for none.
    std::string textureFileName;
    /// Base64 of a PNG file, raw or gzip/zlib-compressed; used when the
    /// picture file cannot be loaded.
    std::string textureImageData;

    /// duration value meaning "until stopped".
    static constexpr float kDurationForever = -1.f;
    /// endSize value meaning "same as the start size".
    static constexpr float kSizeSameAsStart = -1.f;
    /// Largest accepted pool; bigger values are clamped with a log line.
    static constexpr int kMaxParticlesLimit = 10000;

    /// Reads a parsed definition dictionary. Missing keys keep their defaults;
    /// integers, reals and numeric strings are all accepted. Nothing (and one
    /// log line naming `sourceName`) when the value is not a dictionary or a
    /// key holds something that is not a number.
    [[nodiscard]] static std::optional<ParticleDefinition> fromDictionary(const PlistValue& dict,
                                                                          const std::string& sourceName);
};

/// Maps a GL blend-factor number (770 = SrcAlpha, 771 = OneMinusSrcAlpha, 1 =
/// One ...) onto a BlendFactor; nothing for numbers that name no factor.
[[nodiscard]] std::optional<BlendFactor> blendFactorFromGL(int glEnum);

// --- the node --------------------------------------------------------------------------

class ParticleSystem : public Node {
public:
    /// A system from a definition file (plain name in the asset root). Starts
    /// emitting at once. nullptr and a log line when the file is missing,
    /// unreadable or not a particle definition.
    [[nodiscard]] static ParticleSystem* create(const std::string& plistFile);
    /// An emitter with the default definition and room for `totalParticles`;
    /// nullptr when the count is not in 0..kMaxParticlesLimit.
    [[nodiscard]] static ParticleSystem* createWithTotalParticles(int totalParticles);
    /// A system from an already parsed definition dictionary; `sourceName`
    /// only names it in log lines. nullptr when the dictionary is malformed.
    [[nodiscard]] static ParticleSystem* createWithDictionary(const PlistValue& dict,
                                                              const std::string& sourceName = "dictionary");
    /// A system from a definition struct.
    [[nodiscard]] static ParticleSystem* createWithDefinition(const ParticleDefinition& definition);

    ParticleSystem();
    ~ParticleSystem() override;
    [[nodiscard]] bool initWithDefinition(const ParticleDefinition& definition);

    // --- emission ----------------------------------------------------------------------
    /// No new particles from now on; live ones finish their lives.
    void stopSystem();
    /// Drops every live particle and starts emitting again from nothing.
    void resetSystem();
    /// True while the system emits (a finite duration ends it by itself).
    [[nodiscard]] bool isActive() const { return m_active; }
    /// Particles alive now.
    [[nodiscard]] int getParticleCount() const { return static_cast<int>(m_particles.size()); }
    /// True once the system is stopped and its last particle died.
    [[nodiscard]] bool isFinished() const { return !m_active && m_particles.empty(); }
    /// When true, the system removes itself from its parent once finished.
    void setAutoRemoveOnFinish(bool on) { m_autoRemoveOnFinish = on; }
    [[nodiscard]] bool isAutoRemoveOnFinish() const { return m_autoRemoveOnFinish; }
    /// Pool size; shrinking it drops the newest particles beyond the new size.
    /// Clamped to 0..kMaxParticlesLimit.
    void setTotalParticles(int total);
    [[nodiscard]] int getTotalParticles() const { return m_definition.maxParticles; }
    /// Particles per second; a new definition sets maxParticles / life.
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond > 0.f ? perSecond : 0.f; }
    [[nodiscard]] float getEmissionRate() const { return m_emissionRate; }
    /// Seconds of emission, or ParticleDefinition::kDurationForever.
    void setDuration(float seconds) { m_definition.duration = seconds; }
    [[nodiscard]] float getDuration() const { return m_definition.duration; }
    /// Seconds since the last (re)start.
    [[nodiscard]] float getElapsed() const { return m_elapsed; }

    // --- appearance of new particles -------------------------------------------------
    void setStartSize(float points) { m_definition.startSize = points; }
    [[nodiscard]] float getStartSize() const { return m_definition.startSize; }
    void setStartSizeVar(float points) { m_definition.startSizeVar = points; }
    [[nodiscard]] float getStartSizeVar() const { return m_definition.startSizeVar; }
    /// ParticleDefinition::kSizeSameAsStart keeps each particle's start size.
    void setEndSize(float points) { m_definition.endSize = points; }
    [[nodiscard]] float getEndSize() const { return m_definition.endSize; }
    void setEndSizeVar(float points) { m_definition.endSizeVar = points; }
    [[nodiscard]] float getEndSizeVar() const { return m_definition.endSizeVar; }
    /// Birth spread around the emitter along each axis, points.
    void setPosVar(Vec2 points) { m_definition.posVar = points; }
    [[nodiscard]] Vec2 getPosVar() const { return m_definition.posVar; }
    void setGravity(Vec2 pointsPerSecond2) { m_definition.gravity = pointsPerSecond2; }
    [[nodiscard]] Vec2 getGravity() const { return m_definition.gravity; }
    [[nodiscard]] EmitterMode getEmitterMode() const { return m_definition.emitterMode; }
    void setPositionType(ParticlePositionType type) { m_positionType = type; }
    [[nodiscard]] ParticlePositionType getPositionType() const { return m_positionType; }
    void setBlendFunc(BlendFunc blend) { m_definition.blend = blend; }
    [[nodiscard]] BlendFunc getBlendFunc() const { return m_definition.blend; }
    /// The picture every particle shows (retained). nullptr draws the
    /// built-in soft dot.
    void setTexture(Texture2D* texture);
    [[nodiscard]] Texture2D* getTexture() const;
    /// The definition new particles are made from.
    [[nodiscard]] const ParticleDefinition& getDefinition() const { return m_definition; }

    // --- one particle, for tests and tools ---------------------------------------------
    /// A live particle as drawn: centre in the system's parent space (free)
    /// or own space (grouped), side in points, spin in degrees.
    struct ParticleView {
        Vec2 position;
        float size = 0.f;
        float rotation = 0.f;
        Color4F color;
        float timeToLive = 0.f;
    };
    /// Live particle `index` (0 .. getParticleCount() - 1); a default view
    /// when out of range.
    [[nodiscard]] ParticleView particleAt(int index) const;

    // --- node ----------------------------------------------------------------------------
    /// Emits and moves particles; called every frame once the system runs.
    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& transform) override;
    [[nodiscard]] std::string typeName() const override { return "ParticleSystem"; }

private:
    struct Particle {
        Vec2 pos;     // relative to the emitter, in the frame the particle was born in
        Vec2 centre;  // birth offset from the emitter; the orbit centre in radius mode
        Color4F color;
        Color4F deltaColor;  // per second
        float size = 0.f;
        float deltaSize = 0.f;
        float rotation = 0.f;
        float deltaRotation = 0.f;
        float timeToLive = 0.f;
        // gravity mode
        Vec2 dir;  // points per second
        float radialAccel = 0.f;
        float tangentialAccel = 0.f;
        // radius mode
        float angle = 0.f;             // radians
        float degreesPerSecond = 0.f;  // radians per second, despite the name of the key
        float radius = 0.f;
        float deltaRadius = 0.f;
        // birth frame -> system's parent space (free) or identity (grouped)
        AffineTransform birth;
    };

    void addParticle();
    void loadTexture();
    [[nodiscard]] AffineTransform birthFrame() const;

    ParticleDefinition m_definition;
    std::vector<Particle> m_particles;
    RefPtr<Texture2D> m_texture;
    ParticlePositionType m_positionType = ParticlePositionType::Free;
    float m_emissionRate = 0.f;
    float m_emitCounter = 0.f;
    float m_elapsed = 0.f;
    bool m_active = true;
    bool m_autoRemoveOnFinish = false;
};

}  // namespace engine
