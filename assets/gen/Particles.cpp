/*
 * Holds a fixed table of particle effects and turns any one row of it into the text of an XML
 * property list. A caller walks the span from particleTable and passes each row to plistText,
 * which files every value under its emitter key in a sorted map and then prints the map between a
 * fixed header and footer. Nothing here opens a file or keeps changing state, so rows can be
 * converted in any order and as often as needed. Fields that a row leaves out take the defaults
 * declared in Emitter and are still written.
 */
#include "Particles.h"

#include <cstdio>
#include <map>

namespace gen {
namespace {

// Each effect, with where the game shows it and how it is used.
constexpr Emitter kEmitters[] = {
    // Menus, spa and designs: slow twinkling stars over the whole window, always running.
    {.name = "Twinkling_Star.plist",
     .texture = "particle_star_tex.png",
     .maxParticles = 40,
     .duration = -1,
     .angle = 90,
     .angleVariance = 180,
     .speed = 6,
     .speedVariance = 6,
     .life = 2.2,
     .lifeVariance = 1.0,
     .startSize = 30,
     .startSizeVariance = 14,
     .finishSize = 4,
     .finishSizeVariance = 2,
     .rotationStart = 0,
     .rotationStartVariance = 90,
     .rotationEnd = 180,
     .rotationEndVariance = 90,
     .startColour = {1, 1, 0.85, 0.95},
     .startColourVariance = {0, 0.15, 0.15, 0.05},
     .finishColour = {1, 0.8, 1, 0},
     .sourceVarianceX = 384,
     .sourceVarianceY = 512,
     .blendSource = kBlendSrcAlpha,
     .blendDestination = kBlendOne},
    // Mode and style select: a one-off burst of stars at the chosen button.
    {.name = "level_select.plist",
     .texture = "particle_star_tex.png",
     .maxParticles = 80,
     .duration = 0.25,
     .angle = 90,
     .angleVariance = 180,
     .speed = 280,
     .speedVariance = 90,
     .gravityY = -320,
     .life = 0.9,
     .lifeVariance = 0.3,
     .startSize = 38,
     .startSizeVariance = 12,
     .finishSize = 8,
     .rotationEnd = 360,
     .rotationEndVariance = 180,
     .startColour = {1, 0.85, 0.4, 1},
     .startColourVariance = {0, 0.15, 0.6, 0},
     .finishColour = {1, 0.5, 0.8, 0},
     .sourceVarianceX = 30,
     .sourceVarianceY = 30,
     .blendSource = kBlendSrcAlpha,
     .blendDestination = kBlendOne},
    // Spa milestones: a big confetti burst from the middle of the window (stopped after 2 s).
    {.name = "design_complete.plist",
     .texture = "particle_spark_tex.png",
     .maxParticles = 160,
     .duration = 0.8,
     .angle = 90,
     .angleVariance = 180,
     .speed = 420,
     .speedVariance = 140,
     .gravityY = -260,
     .life = 1.6,
     .lifeVariance = 0.4,
     .startSize = 40,
     .startSizeVariance = 16,
     .finishSize = 12,
     .finishSizeVariance = 4,
     .rotationEnd = 540,
     .rotationEndVariance = 180,
     .startColour = {1, 0.7, 0.8, 1},
     .startColourVariance = {0, 0.3, 0.2, 0},
     .finishColour = {1, 1, 0.6, 0},
     .finishColourVariance = {0, 0, 0.4, 0},
     .sourceVarianceX = 40,
     .sourceVarianceY = 40,
     .blendSource = kBlendSrcAlpha,
     .blendDestination = kBlendOne},
    // A finished design: a fountain of stars in the middle until the accessories slide in.
    {.name = "complete.plist",
     .texture = "particle_star_tex.png",
     .maxParticles = 220,
     .duration = -1,
     .angle = 90,
     .angleVariance = 55,
     .speed = 460,
     .speedVariance = 120,
     .gravityY = -420,
     .life = 2.2,
     .lifeVariance = 0.5,
     .startSize = 36,
     .startSizeVariance = 14,
     .finishSize = 14,
     .finishSizeVariance = 6,
     .rotationEnd = 360,
     .rotationEndVariance = 360,
     .startColour = {1, 0.75, 0.3, 1},
     .startColourVariance = {0, 0.25, 0.7, 0},
     .finishColour = {0.9, 0.6, 1, 0.2},
     .finishColourVariance = {0.1, 0.4, 0, 0.1},
     .sourceVarianceX = 20,
     .sourceVarianceY = 10,
     .blendSource = kBlendSrcAlpha,
     .blendDestination = kBlendOneMinusSrcAlpha},
    // Each combed stage: a ring of sparkles widening around the arrow.
    {.name = "style_completed.plist",
     .texture = "particle_spark_tex.png",
     .maxParticles = 60,
     .duration = 0.25,
     .emitterType = 1,
     .angle = 90,
     .angleVariance = 180,
     .life = 0.8,
     .lifeVariance = 0.2,
     .startSize = 30,
     .startSizeVariance = 10,
     .finishSize = 6,
     .startColour = {1, 0.95, 0.5, 1},
     .startColourVariance = {0, 0.05, 0.5, 0},
     .finishColour = {1, 0.55, 0.85, 0},
     .maxRadius = 10,
     .maxRadiusVariance = 6,
     .minRadius = 150,
     .minRadiusVariance = 20,
     .rotatePerSecond = 120,
     .rotatePerSecondVariance = 40,
     .blendSource = kBlendSrcAlpha,
     .blendDestination = kBlendOne},
    // Spa: rain of water over the hair (created stopped).
    {.name = "hair_shower_particle.plist",
     .texture = "particle_drop_tex.png",
     .maxParticles = 120,
     .duration = -1,
     .angle = 270,
     .angleVariance = 6,
     .speed = 160,
     .speedVariance = 40,
     .gravityY = -500,
     .life = 0.8,
     .lifeVariance = 0.15,
     .startSize = 16,
     .startSizeVariance = 4,
     .finishSize = 12,
     .startColour = {0.7, 0.88, 1, 0.9},
     .finishColour = {0.55, 0.8, 1, 0.3},
     .sourceVarianceX = 140,
     .sourceVarianceY = 8},
    // Spa: the shower's spray, falling from the head to the hair about 330 points below.
    {.name = "shower_view1_particle.plist",
     .texture = "particle_drop_tex.png",
     .maxParticles = 140,
     .duration = -1,
     .angle = 270,
     .angleVariance = 9,
     .speed = 260,
     .speedVariance = 40,
     .gravityY = -320,
     .life = 0.85,
     .lifeVariance = 0.1,
     .startSize = 14,
     .startSizeVariance = 4,
     .finishSize = 12,
     .finishSizeVariance = 3,
     .startColour = {0.75, 0.9, 1, 0.55},
     .finishColour = {0.55, 0.82, 1, 0.85},
     .sourceVarianceX = 14,
     .sourceVarianceY = 4},
    // Spa: soft puffs of steam rising from the steamer's nozzle.
    {.name = "steam_particle.plist",
     .texture = "particle_puff_tex.png",
     .maxParticles = 40,
     .duration = -1,
     .angle = 115,
     .angleVariance = 15,
     .speed = 70,
     .speedVariance = 20,
     .gravityX = -10,
     .gravityY = 30,
     .life = 1.4,
     .lifeVariance = 0.4,
     .startSize = 30,
     .startSizeVariance = 10,
     .finishSize = 90,
     .finishSizeVariance = 20,
     .rotationEnd = 90,
     .rotationEndVariance = 90,
     .startColour = {1, 1, 1, 0.6},
     .finishColour = {1, 1, 1, 0},
     .sourceVarianceX = 6,
     .sourceVarianceY = 6},
    // Spa: warm air blowing up and to the right out of the dryer.
    {.name = "Dryer_Spa.plist",
     .texture = "particle_dot_tex.png",
     .maxParticles = 60,
     .duration = -1,
     .angle = 40,
     .angleVariance = 10,
     .speed = 300,
     .speedVariance = 60,
     .life = 0.45,
     .lifeVariance = 0.1,
     .startSize = 14,
     .startSizeVariance = 4,
     .finishSize = 34,
     .finishSizeVariance = 8,
     .startColour = {1, 0.95, 0.85, 0.55},
     .finishColour = {1, 1, 1, 0},
     .sourceVarianceX = 6,
     .sourceVarianceY = 6},
    // Spa perfume milestone: hearts streaming in from the top right corner.
    {.name = "Perfume_Particle.plist",
     .texture = "particle_heart_tex.png",
     .maxParticles = 120,
     .duration = 1.5,
     .angle = 225,
     .angleVariance = 25,
     .speed = 340,
     .speedVariance = 90,
     .gravityY = -120,
     .life = 2.6,
     .lifeVariance = 0.6,
     .startSize = 36,
     .startSizeVariance = 12,
     .finishSize = 22,
     .finishSizeVariance = 6,
     .rotationStart = 0,
     .rotationStartVariance = 30,
     .rotationEnd = 0,
     .rotationEndVariance = 60,
     .startColour = {1, 0.5, 0.75, 1},
     .startColourVariance = {0, 0.3, 0.25, 0},
     .finishColour = {0.85, 0.5, 1, 0.2},
     .sourceVarianceX = 40,
     .sourceVarianceY = 40},
    // Spa: the perfume mist out of the spray head, while the bottle is dragged.
    {.name = "perfume_particle1.plist",
     .texture = "particle_dot_tex.png",
     .maxParticles = 60,
     .duration = -1,
     .angle = 120,
     .angleVariance = 15,
     .speed = 140,
     .speedVariance = 30,
     .life = 0.7,
     .lifeVariance = 0.2,
     .startSize = 10,
     .startSizeVariance = 4,
     .finishSize = 44,
     .finishSizeVariance = 10,
     .startColour = {1, 0.7, 0.9, 0.75},
     .finishColour = {1, 0.85, 0.95, 0},
     .sourceVarianceX = 3,
     .sourceVarianceY = 3},
};

// Formats with four significant digits and drops trailing zeros, so 0.85 gives 0.85, -1 gives -1
// and 540 gives 540. A value that needs more digits is rounded: 1234.5 would lose its fraction,
// and 12346 would come out as 1.235e+04. The decimal sign follows the C locale, so the text has a
// point only while the program keeps a locale that uses one.
std::string number(double v) {
    // The longest finite result, such as -1.235e-308, is 11 characters, so 32 bytes leave ample
    // room.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

}  // namespace

// The span views an array with static storage, so it and the string views inside the rows stay
// valid for the whole run. Rows come in the order they are written in the table.
std::span<const Emitter> particleTable() { return kEmitters; }

// The row's name is not part of the text; the caller takes it from the Emitter itself. Because the
// map sorts, the order of the calls below does not affect the output, and a key set twice would
// keep only its last value.
std::string plistText(const Emitter& e) {
    // Keys in sorted order, the way property-list editors write them.
    std::map<std::string, std::string> entries;
    // The value is stored with its type element already around it, so the loop at the end can
    // print numbers and strings alike.
    auto real = [&](const char* key, double v) { entries[key] = "<real>" + number(v) + "</real>"; };
    auto integer = [&](const char* key, int v) { entries[key] = "<integer>" + std::to_string(v) + "</integer>"; };
    // Splits one colour into four entries by adding the channel name to the prefix: startColor
    // gives startColorRed, while startColorVariance gives startColorVarianceRed. The two sets
    // therefore never collide.
    auto colour = [&](const char* prefix, const Colour4& c) {
        const std::string p(prefix);
        entries[p + "Red"] = "<real>" + number(c.r) + "</real>";
        entries[p + "Green"] = "<real>" + number(c.g) + "</real>";
        entries[p + "Blue"] = "<real>" + number(c.b) + "</real>";
        entries[p + "Alpha"] = "<real>" + number(c.a) + "</real>";
    };
    integer("maxParticles", e.maxParticles);
    real("duration", e.duration);
    // The keys of both modes are written whichever mode is chosen. A gravity row carries zero
    // radii, and the radius row style_completed.plist carries zero speed and gravity.
    integer("emitterType", e.emitterType);
    real("angle", e.angle);
    real("angleVariance", e.angleVariance);
    real("speed", e.speed);
    real("speedVariance", e.speedVariance);
    // Keys are matched letter by letter, so the lower-case x and y here must stay although the
    // fields end in capitals.
    real("gravityx", e.gravityX);
    real("gravityy", e.gravityY);
    // The value key spells out Acceleration while its variance key shortens it to Accel, as the
    // usual emitter format does; making them alike would break the lookup. No row in the table
    // sets these four, so they come out as 0.
    real("radialAcceleration", e.radialAccel);
    real("radialAccelVariance", e.radialAccelVariance);
    real("tangentialAcceleration", e.tangentialAccel);
    real("tangentialAccelVariance", e.tangentialAccelVariance);
    // A variance is the spread to either side of its base value: a life of 2.2 with variance 1.0
    // means 1.2 to 3.2 seconds.
    real("particleLifespan", e.life);
    real("particleLifespanVariance", e.lifeVariance);
    real("startParticleSize", e.startSize);
    real("startParticleSizeVariance", e.startSizeVariance);
    real("finishParticleSize", e.finishSize);
    real("finishParticleSizeVariance", e.finishSizeVariance);
    real("rotationStart", e.rotationStart);
    real("rotationStartVariance", e.rotationStartVariance);
    real("rotationEnd", e.rotationEnd);
    real("rotationEndVariance", e.rotationEndVariance);
    colour("startColor", e.startColour);
    // Colour4 starts with alpha 0, so a row that omits a variance gets no random change in any
    // channel, alpha included.
    colour("startColorVariance", e.startColourVariance);
    colour("finishColor", e.finishColour);
    colour("finishColorVariance", e.finishColourVariance);
    // Emitter has no position field, so each file says 0, 0 and only the variance below spreads
    // the starting points. For Twinkling_Star.plist, 384 and 512 are half of 768 x 1024, which
    // covers the window when the emitter sits at its centre.
    real("sourcePositionx", 0);
    real("sourcePositiony", 0);
    real("sourcePositionVariancex", e.sourceVarianceX);
    real("sourcePositionVariancey", e.sourceVarianceY);
    // Particles start at maxRadius even when it is the smaller one. In style_completed.plist they
    // go from 10 to 150, which makes the ring widen; swapping the two would make it shrink.
    real("maxRadius", e.maxRadius);
    real("maxRadiusVariance", e.maxRadiusVariance);
    real("minRadius", e.minRadius);
    real("minRadiusVariance", e.minRadiusVariance);
    real("rotatePerSecond", e.rotatePerSecond);
    real("rotatePerSecondVariance", e.rotatePerSecondVariance);
    // Raw GL numbers. The pair 770 and 1 adds light to what is behind, while the default 770 and
    // 771 is ordinary alpha blending, used by the water, steam and mist rows.
    integer("blendFuncSource", e.blendSource);
    integer("blendFuncDestination", e.blendDestination);
    // The name goes in unescaped, so it must not contain an ampersand or a less-than sign. It is a
    // bare file name with no folder, and no image data is embedded.
    entries["textureFileName"] = "<string>" + std::string(e.texture) + "</string>";

    // Opens the plist and dict elements, which the footer after the loop must close in reverse
    // order.
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // Each entry takes two lines, key first and value directly after it, because a property list
    // pairs them by position alone. Sorting is by character code, so angle comes first and the
    // Alpha channel precedes Blue, Green and Red.
    for (const auto& [key, value] : entries) out += "\t<key>" + key + "</key>\n\t" + value + "\n";
    out += "</dict>\n</plist>\n";
    return out;
}

}  // namespace gen
