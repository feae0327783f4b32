// Particle definitions: one row per .plist file, written as an XML property list with the
// usual particle-designer emitter keys.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace gen {

// GL blend factors, as the definition files store them.
inline constexpr int kBlendOne = 1;
inline constexpr int kBlendSrcAlpha = 770;
inline constexpr int kBlendOneMinusSrcAlpha = 771;

struct Colour4 {
    double r = 0, g = 0, b = 0, a = 0;
};

// Angles in degrees, counter-clockwise from +x (90 = up); speeds in points per second;
// gravity and accelerations in points per second squared; sizes in points; times in
// seconds (duration -1 = emit until stopped). Radius mode (emitterType 1) moves particles
// from maxRadius to minRadius around the emitter while turning rotatePerSecond degrees.
struct Emitter {
    std::string_view name;
    std::string_view texture;
    int maxParticles = 50;
    double duration = -1;
    int emitterType = 0;  // 0 gravity, 1 radius
    double angle = 90, angleVariance = 0;
    double speed = 0, speedVariance = 0;
    double gravityX = 0, gravityY = 0;
    double radialAccel = 0, radialAccelVariance = 0;
    double tangentialAccel = 0, tangentialAccelVariance = 0;
    double life = 1, lifeVariance = 0;
    double startSize = 20, startSizeVariance = 0;
    double finishSize = 20, finishSizeVariance = 0;
    double rotationStart = 0, rotationStartVariance = 0;
    double rotationEnd = 0, rotationEndVariance = 0;
    Colour4 startColour{1, 1, 1, 1}, startColourVariance{};
    Colour4 finishColour{1, 1, 1, 0}, finishColourVariance{};
    double sourceVarianceX = 0, sourceVarianceY = 0;
    double maxRadius = 0, maxRadiusVariance = 0;
    double minRadius = 0, minRadiusVariance = 0;
    double rotatePerSecond = 0, rotatePerSecondVariance = 0;
    int blendSource = kBlendSrcAlpha;
    int blendDestination = kBlendOneMinusSrcAlpha;
};

[[nodiscard]] std::span<const Emitter> particleTable();
[[nodiscard]] std::string plistText(const Emitter& e);

}  // namespace gen
