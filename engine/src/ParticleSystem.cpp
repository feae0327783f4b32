#include "engine/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <type_traits>
#include <zlib.h>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "engine/FileSystem.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/PropertyList.h"
#include "engine/Random.h"
#include "engine/Renderer.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace engine {

// --- constants -------------------------------------------------------------------------

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.f;
/// Side of the built-in dot drawn when a definition has no usable picture, pixels.
constexpr int kDotSizePx = 32;
/// Inflated embedded pictures larger than this are refused (a corrupt or
/// hostile file must not exhaust memory), bytes.
constexpr std::size_t kMaxInflatedBytes = 16u * 1024u * 1024u;
/// A particle smaller than this is not drawn, points.
constexpr float kMinDrawnSize = 0.01f;

// --- internal functions ------------------------------------------------------------------

/// Uniform in [-1, 1], from the engine's seeded source so runs repeat.
float random11() { return Random::nextSigned(); }

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

// Each channel gets its own random offset and is then clamped: a base of 0.9 with a variance of
// 0.2 gives 0.7 to 1. The braces fix the drawing order as r, g, b, a, which keeps seeded runs
// repeatable.
Color4F varied(const Color4F& base, const Color4F& var) {
    return {clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
            clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11())};
}

/// Inflates gzip or zlib data; nothing when the bytes are neither or broken.
std::optional<std::vector<std::uint8_t>> inflateBytes(const std::vector<std::uint8_t>& in) {
    z_stream zs{};
    // 15 + 32: a window of 2^15 with gzip and zlib headers both detected.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = chunk;
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof chunk - zs.avail_out));
        if (out.size() > kMaxInflatedBytes) rc = Z_MEM_ERROR;
        else if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) rc = Z_DATA_ERROR;  // truncated
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

#if defined(__SSE2__)
/// Moves four particles in gravity mode side by side, one in each lane, by
/// the very operations of the one-at-a-time loop in ParticleSystem::update,
/// in the same order: SSE's add, multiply, divide and square root round as
/// their scalar forms do and nothing is fused, and the min and max below
/// keep clamp's and max's answers for NaN and minus zero, so every particle
/// comes out bit for bit the same.
template <class Particle>
void moveFourByGravity(Particle* p, float dt, Vec2 gravity) {
    // Each quartet of fields that lies in a row in a particle is loaded as
    // one and turned into four lanes of one field each (and back on store).
    static_assert(std::is_standard_layout_v<Particle>, "fields are found by their offsets");
    static_assert(offsetof(Particle, pos) == 0 && sizeof(Vec2) == 2 * sizeof(float));
    static_assert(offsetof(Particle, radialAccel) == offsetof(Particle, dir) + 8);
    static_assert(offsetof(Particle, tangentialAccel) == offsetof(Particle, dir) + 12);
    static_assert(offsetof(Particle, deltaSize) == offsetof(Particle, size) + 4);
    static_assert(offsetof(Particle, rotation) == offsetof(Particle, size) + 8);
    static_assert(offsetof(Particle, deltaRotation) == offsetof(Particle, size) + 12);
    static_assert(sizeof(Color4F) == 4 * sizeof(float), "a colour is four floats in a row");
    const auto at = [p](int k, std::size_t offset) {
        return reinterpret_cast<float*>(reinterpret_cast<unsigned char*>(&p[k]) + offset);
    };
    const __m128 step = _mm_set1_ps(dt);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.f);

    // pos.x, pos.y (and the centre, unused here) of the four.
    __m128 px = _mm_loadu_ps(at(0, 0)), py = _mm_loadu_ps(at(1, 0));
    __m128 pc0 = _mm_loadu_ps(at(2, 0)), pc1 = _mm_loadu_ps(at(3, 0));
    _MM_TRANSPOSE4_PS(px, py, pc0, pc1);
    // dir.x, dir.y, radialAccel, tangentialAccel.
    const std::size_t dirAt = offsetof(Particle, dir);
    __m128 dx = _mm_loadu_ps(at(0, dirAt)), dy = _mm_loadu_ps(at(1, dirAt));
    __m128 ra = _mm_loadu_ps(at(2, dirAt)), ta = _mm_loadu_ps(at(3, dirAt));
    _MM_TRANSPOSE4_PS(dx, dy, ra, ta);

    // radial = pos / |pos| (nothing at the emitter), tangential = radial turned left.
    const __m128 len = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(px, px), _mm_mul_ps(py, py)));
    const __m128 inv = _mm_div_ps(one, len);
    const __m128 away = _mm_cmpgt_ps(len, zero);
    const __m128 rx = _mm_and_ps(away, _mm_mul_ps(px, inv));
    const __m128 ry = _mm_and_ps(away, _mm_mul_ps(py, inv));
    const __m128 tx = _mm_xor_ps(ry, _mm_set1_ps(-0.f));
    const __m128 ty = rx;
    const __m128 ax = _mm_add_ps(_mm_add_ps(_mm_mul_ps(rx, ra), _mm_mul_ps(tx, ta)), _mm_set1_ps(gravity.x));
    const __m128 ay = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ry, ra), _mm_mul_ps(ty, ta)), _mm_set1_ps(gravity.y));
    dx = _mm_add_ps(dx, _mm_mul_ps(ax, step));
    dy = _mm_add_ps(dy, _mm_mul_ps(ay, step));
    px = _mm_add_ps(px, _mm_mul_ps(dx, step));
    py = _mm_add_ps(py, _mm_mul_ps(dy, step));
    // Back as (x, y) pairs: lanes 0 and 1 of `low`, 2 and 3 of `high`.
    const auto storePairs = [&](__m128 x, __m128 y, std::size_t offset) {
        const __m128 low = _mm_unpacklo_ps(x, y), high = _mm_unpackhi_ps(x, y);
        _mm_storel_pi(reinterpret_cast<__m64*>(at(0, offset)), low);
        _mm_storeh_pi(reinterpret_cast<__m64*>(at(1, offset)), low);
        _mm_storel_pi(reinterpret_cast<__m64*>(at(2, offset)), high);
        _mm_storeh_pi(reinterpret_cast<__m64*>(at(3, offset)), high);
    };
    storePairs(px, py, 0);
    storePairs(dx, dy, dirAt);

    // size, deltaSize, rotation, deltaRotation. max(v, 0) is max(0.f, v):
    // 0 for NaN and minus zero as well.
    const std::size_t sizeAt = offsetof(Particle, size);
    __m128 size = _mm_loadu_ps(at(0, sizeAt)), dsize = _mm_loadu_ps(at(1, sizeAt));
    __m128 turn = _mm_loadu_ps(at(2, sizeAt)), dturn = _mm_loadu_ps(at(3, sizeAt));
    _MM_TRANSPOSE4_PS(size, dsize, turn, dturn);
    size = _mm_max_ps(_mm_add_ps(size, _mm_mul_ps(dsize, step)), zero);
    turn = _mm_add_ps(turn, _mm_mul_ps(dturn, step));
    _MM_TRANSPOSE4_PS(size, dsize, turn, dturn);
    _mm_storeu_ps(at(0, sizeAt), size);
    _mm_storeu_ps(at(1, sizeAt), dsize);
    _mm_storeu_ps(at(2, sizeAt), turn);
    _mm_storeu_ps(at(3, sizeAt), dturn);

    // A colour is one particle's four channels at a time. min(1, max(0, v))
    // is clamp01(v), NaN and minus zero included.
    for (int k = 0; k < 4; ++k) {
        const __m128 c = _mm_loadu_ps(&p[k].color.r);
        const __m128 dc = _mm_loadu_ps(&p[k].deltaColor.r);
        _mm_storeu_ps(&p[k].color.r, _mm_min_ps(one, _mm_max_ps(zero, _mm_add_ps(c, _mm_mul_ps(dc, step)))));
    }
}
#endif

bool looksCompressed(const std::vector<std::uint8_t>& b) {
    if (b.size() < 2) return false;
    if (b[0] == 0x1f && b[1] == 0x8b) return true;  // gzip
    // The low four bits name the deflate method, and the first two bytes read as one number must
    // divide by 31: 0x78 0x9c is 30876 = 31 * 996. A plain PNG starts with 0x89, whose low bits
    // are 9, so it is not mistaken for zlib data.
    return (b[0] & 0x0f) == 8 && ((b[0] << 8) | b[1]) % 31 == 0;  // zlib header check
}

/// A soft white disc, premultiplied, so a definition without a picture still
/// shows something. Made once and kept for the process.
Texture2D* defaultDot() {
    static const RefPtr<Texture2D> dot = [] {
        std::vector<std::uint32_t> argb(static_cast<std::size_t>(kDotSizePx * kDotSizePx));
        const float r = kDotSizePx * 0.5f;
        for (int y = 0; y < kDotSizePx; ++y) {
            for (int x = 0; x < kDotSizePx; ++x) {
                // Adding half a pixel measures from pixel centres, so the disc is symmetric:
                // columns 0 and 31 give -0.96875 and 0.96875.
                const float dx = (static_cast<float>(x) + 0.5f - r) / r;
                const float dy = (static_cast<float>(y) + 0.5f - r) / r;
                // Alpha falls in a straight line from the centre to zero at the rim; the corners
                // lie beyond the rim and would go negative without the clamp.
                const float a = clamp01(1.f - std::sqrt(dx * dx + dy * dy));
                const auto v = static_cast<std::uint32_t>(std::lround(a * 255.f));
                // White multiplied by its alpha has the alpha value in each colour channel, so one
                // number fills all four bytes.
                argb[static_cast<std::size_t>(y * kDotSizePx + x)] = (v << 24) | (v << 16) | (v << 8) | v;
            }
        }
        return RefPtr<Texture2D>(Texture2D::createWithPixels(argb, kDotSizePx, kDotSizePx));
    }();
    return dot.get();
}

}  // namespace

// --- definitions ---------------------------------------------------------------------------

std::optional<BlendFactor> blendFactorFromGL(int glEnum) {
    // The cases are OpenGL's own enum values, which definitions store as plain numbers: 770 is
    // 0x0302 and gives SrcAlpha. Other values give nothing, and the caller chooses what to keep.
    switch (glEnum) {
        case 0: return BlendFactor::Zero;
        case 1: return BlendFactor::One;
        case 0x0300: return BlendFactor::SrcColor;
        case 0x0301: return BlendFactor::OneMinusSrcColor;
        case 0x0302: return BlendFactor::SrcAlpha;
        case 0x0303: return BlendFactor::OneMinusSrcAlpha;
        case 0x0304: return BlendFactor::DstAlpha;
        case 0x0305: return BlendFactor::OneMinusDstAlpha;
        case 0x0306: return BlendFactor::DstColor;
        case 0x0307: return BlendFactor::OneMinusDstColor;
        default: return std::nullopt;
    }
}

std::optional<ParticleDefinition> ParticleDefinition::fromDictionary(const PlistValue& dict,
                                                                    const std::string& sourceName) {
    if (!dict.isDict()) {
        log("particles: '%s' is not a particle definition (no dictionary at the top)", sourceName.c_str());
        return std::nullopt;
    }
    ParticleDefinition d;
    // Holds the first bad key only. Reading carries on after it, and a single test after all the
    // keys refuses the definition, which spares a check at each call.
    std::string badKey;
    // A key that is present must hold a number; absent keys keep the default.
    auto number = [&](const char* key, float& into) {
        const PlistValue* v = dict.find(key);
        if (!v) return;
        const auto n = v->toNumber();
        // A size beyond 1e9 counts as bad too, because some of these values are later cast to int,
        // whose limit is about 2.1e9.
        if (!n || std::fabs(*n) > 1e9) {
            if (badKey.empty()) badKey = key;
            return;
        }
        into = static_cast<float>(*n);
    };
    auto text = [&](const char* key, std::string& into) {
        if (const PlistValue* v = dict.find(key)) into = v->text();
    };

    // The count, the mode and the blend factors are not floats in the definition, so they pass
    // through float locals that number() can write to, and are converted after the key check.
    float maxParticles = static_cast<float>(d.maxParticles);
    float emitterType = 0.f;
    float blendSrc = static_cast<float>(d.blend.src);
    float blendDst = static_cast<float>(d.blend.dst);
    number("maxParticles", maxParticles);
    number("duration", d.duration);
    number("emitterType", emitterType);
    number("angle", d.angle);
    number("angleVariance", d.angleVar);
    number("speed", d.speed);
    number("speedVariance", d.speedVar);
    number("gravityx", d.gravity.x);
    number("gravityy", d.gravity.y);
    number("radialAcceleration", d.radialAccel);
    number("radialAccelVariance", d.radialAccelVar);
    number("tangentialAcceleration", d.tangentialAccel);
    number("tangentialAccelVariance", d.tangentialAccelVar);
    // The larger radius is the start and the smaller one the end, so a Radius particle whose keys
    // live up to their names spirals inwards.
    number("maxRadius", d.startRadius);
    number("maxRadiusVariance", d.startRadiusVar);
    number("minRadius", d.endRadius);
    number("minRadiusVariance", d.endRadiusVar);
    number("rotatePerSecond", d.rotatePerSecond);
    number("rotatePerSecondVariance", d.rotatePerSecondVar);
    number("particleLifespan", d.life);
    number("particleLifespanVariance", d.lifeVar);
    number("startParticleSize", d.startSize);
    number("startParticleSizeVariance", d.startSizeVar);
    number("finishParticleSize", d.endSize);
    number("finishParticleSizeVariance", d.endSizeVar);
    number("rotationStart", d.startSpin);
    number("rotationStartVariance", d.startSpinVar);
    number("rotationEnd", d.endSpin);
    number("rotationEndVariance", d.endSpinVar);
    number("startColorRed", d.startColor.r);
    number("startColorGreen", d.startColor.g);
    number("startColorBlue", d.startColor.b);
    number("startColorAlpha", d.startColor.a);
    number("startColorVarianceRed", d.startColorVar.r);
    number("startColorVarianceGreen", d.startColorVar.g);
    number("startColorVarianceBlue", d.startColorVar.b);
    number("startColorVarianceAlpha", d.startColorVar.a);
    number("finishColorRed", d.endColor.r);
    number("finishColorGreen", d.endColor.g);
    number("finishColorBlue", d.endColor.b);
    number("finishColorAlpha", d.endColor.a);
    number("finishColorVarianceRed", d.endColorVar.r);
    number("finishColorVarianceGreen", d.endColorVar.g);
    number("finishColorVarianceBlue", d.endColorVar.b);
    number("finishColorVarianceAlpha", d.endColorVar.a);
    // The source position does not offset single particles; initWithDefinition() makes it the
    // position of the node.
    number("sourcePositionx", d.sourcePosition.x);
    number("sourcePositiony", d.sourcePosition.y);
    number("sourcePositionVariancex", d.posVar.x);
    number("sourcePositionVariancey", d.posVar.y);
    number("blendFuncSource", blendSrc);
    number("blendFuncDestination", blendDst);
    text("textureFileName", d.textureFileName);
    text("textureImageData", d.textureImageData);
    if (!badKey.empty()) {
        log("particles: '%s': key '%s' does not hold a number", sourceName.c_str(), badKey.c_str());
        return std::nullopt;
    }

    // Out-of-range values are repaired rather than refused: a slightly odd
    // designer file should still show its particles.
    const int wanted = static_cast<int>(maxParticles);
    // The cast has already dropped any fraction, so 50.7 asks for 50. A negative count becomes 0,
    // which gives a system that emits nothing.
    d.maxParticles = std::clamp(wanted, 0, kMaxParticlesLimit);
    if (d.maxParticles != wanted)
        log("particles: '%s': maxParticles %d clamped to %d", sourceName.c_str(), wanted, d.maxParticles);
    d.emitterMode = static_cast<int>(emitterType) == 1 ? EmitterMode::Radius : EmitterMode::Gravity;
    if (emitterType != 0.f && emitterType != 1.f)
        log("particles: '%s': unknown emitterType %g, using gravity", sourceName.c_str(), double(emitterType));
    // A negative life becomes 0, for which initWithDefinition() sets an emission rate of 0. The
    // sign of the variance does not matter, since it is multiplied by a random value from -1 to 1.
    d.life = std::max(d.life, 0.f);
    d.lifeVar = std::fabs(d.lifeVar);
    const auto src = blendFactorFromGL(static_cast<int>(blendSrc));
    const auto dst = blendFactorFromGL(static_cast<int>(blendDst));
    // The factors are settled separately: a known source is applied even when the destination is
    // unknown and keeps its default.
    if (src) d.blend.src = *src;
    if (dst) d.blend.dst = *dst;
    if (!src || !dst)
        log("particles: '%s': unknown blend factor %g/%g, keeping %d/%d", sourceName.c_str(), double(blendSrc),
            double(blendDst), static_cast<int>(d.blend.src), static_cast<int>(d.blend.dst));
    return d;
}

// --- creation ----------------------------------------------------------------------------------

ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    const auto bytes = FileSystem::readAsset(plistFile);
    if (!bytes) {
        // The path is part of the log key, so each missing file is reported once however often it
        // is requested.
        logOnce("particles-missing:" + plistFile, "particles: cannot read '" + plistFile + "'");
        return nullptr;
    }
    const auto root = PropertyList::parse(*bytes, plistFile);  // logs what is wrong with the file
    return root ? createWithDictionary(*root, plistFile) : nullptr;
}

// A count out of range is refused here, whereas a definition read from a dictionary has its count
// clamped. The other settings are the defaults of ParticleDefinition.
ParticleSystem* ParticleSystem::createWithTotalParticles(int totalParticles) {
    if (totalParticles < 0 || totalParticles > ParticleDefinition::kMaxParticlesLimit) {
        log("particles: %d particles is out of range", totalParticles);
        return nullptr;
    }
    ParticleDefinition d;
    d.maxParticles = totalParticles;
    return createWithDefinition(d);
}

ParticleSystem* ParticleSystem::createWithDictionary(const PlistValue& dict, const std::string& sourceName) {
    const auto d = ParticleDefinition::fromDictionary(dict, sourceName);
    return d ? createWithDefinition(*d) : nullptr;
}

ParticleSystem* ParticleSystem::createWithDefinition(const ParticleDefinition& definition) {
    auto* s = new ParticleSystem();
    return autoreleasedIfInit(s, s->initWithDefinition(definition));
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() = default;

// The definition must be copied before anything else, since the texture loading and the emission
// rate read the member and not the argument.
bool ParticleSystem::initWithDefinition(const ParticleDefinition& definition) {
    m_definition = definition;
    // Clamped again because a definition can also be built in code, without passing through
    // fromDictionary().
    m_definition.maxParticles = std::clamp(m_definition.maxParticles, 0, ParticleDefinition::kMaxParticlesLimit);
    m_particles.clear();
    m_particles.reserve(static_cast<std::size_t>(m_definition.maxParticles));
    // Emitting the full count once per lifetime holds the population near its maximum: 100
    // particles that live 2 seconds need 50 births a second. A zero life gives a rate of 0, so
    // nothing is born and nothing is divided by zero.
    m_emissionRate = m_definition.life > 0.f ? static_cast<float>(m_definition.maxParticles) / m_definition.life : 0.f;
    setPosition(m_definition.sourcePosition);
    setAnchorPoint({0.5f, 0.5f});
    loadTexture();
    // Marks the system active, so it starts to emit with its first update and needs no separate
    // start call.
    resetSystem();
    scheduleUpdate();
    return true;
}

void ParticleSystem::loadTexture() {
    // Cleared first, so that a failed load leaves no earlier picture behind; draw() uses the
    // built-in dot while there is no texture.
    m_texture.reset();
    const ParticleDefinition& d = m_definition;
    TextureCache& cache = TextureCache::instance();
    if (!d.textureFileName.empty()) {
        // The picture file (or an earlier decode of the same embedded data,
        // cached under its name) wins over decoding the embedded copy again.
        m_texture = cache.textureForKey(d.textureFileName);
        // The file is requested only if it exists or there is no embedded copy to fall back on. A
        // definition that names a missing file but carries its picture therefore loads without a
        // missing-file message.
        if (!m_texture && (d.textureImageData.empty() || FileSystem::assetExists(d.textureFileName)))
            m_texture = cache.addImage(d.textureFileName);
        if (m_texture) return;
    }
    if (d.textureImageData.empty()) return;  // the cache has logged the missing file

    auto bytes = PropertyList::decodeBase64(d.textureImageData);
    // The embedded bytes may also be a plain PNG, which passes through unchanged. Failed inflation
    // empties the optional, so the next test covers both bad base64 and bad compression.
    if (bytes && looksCompressed(*bytes)) bytes = inflateBytes(*bytes);
    if (!bytes) {
        log("particles: embedded picture '%s' is not valid base64 or gzip data", d.textureFileName.c_str());
        return;
    }
    const Image image = Image::fromPng(*bytes, "embedded texture '" + d.textureFileName + "'");
    if (image.empty()) return;  // Image has logged why
    m_texture = Texture2D::createWithImage(image);
    // With the picture cached under its name, the next system that names it finds it in the first
    // lookup and skips the decoding. A picture without a name has no key and stays with this
    // system.
    if (m_texture && !d.textureFileName.empty()) cache.addTexture(m_texture.get(), d.textureFileName);
}

void ParticleSystem::setTexture(Texture2D* texture) { m_texture = texture; }

Texture2D* ParticleSystem::getTexture() const { return m_texture.get(); }

// --- emission --------------------------------------------------------------------------------------

void ParticleSystem::stopSystem() {
    // Only emission ends here. Living particles stay in the list, and update() moves them until
    // their time runs out.
    m_active = false;
    m_elapsed = m_definition.duration;
    m_emitCounter = 0.f;
}

// Unlike stopSystem(), this drops the living particles at once and starts emission and the
// duration from zero.
void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0.f;
    m_emitCounter = 0.f;
    m_particles.clear();
}

// When the total shrinks, the particles at the end of the list go, which are the newest, because
// births append and erasing keeps the order. The emission rate stays as initWithDefinition() set
// it.
void ParticleSystem::setTotalParticles(int total) {
    m_definition.maxParticles = std::clamp(total, 0, ParticleDefinition::kMaxParticlesLimit);
    if (m_particles.size() > static_cast<std::size_t>(m_definition.maxParticles))
        m_particles.resize(static_cast<std::size_t>(m_definition.maxParticles));
    m_particles.reserve(static_cast<std::size_t>(m_definition.maxParticles));
}

// In Free mode the emitter's transform is frozen into each particle at birth, so an emitter that
// moves on leaves its particles behind as a trail. In the other modes the identity lets them
// follow the node.
AffineTransform ParticleSystem::birthFrame() const {
    return m_positionType == ParticlePositionType::Free ? nodeToParentTransform() : AffineTransform::identity();
}

void ParticleSystem::addParticle() {
    const ParticleDefinition& d = m_definition;
    Particle p;
    p.birth = birthFrame();
    p.timeToLive = std::max(0.f, d.life + d.lifeVar * random11());
    // Dividing by the life below: a zero life makes a particle that dies on the
    // next frame and changes nothing meanwhile.
    const float perSecond = p.timeToLive > 0.f ? 1.f / p.timeToLive : 0.f;

    // Two draws in one call would be taken in whatever order the compiler
    // picks; name them so every build draws y first, as the GCC builds that
    // made the recorded pictures always did.
    const float offsetY = d.posVar.y * random11();
    const float offsetX = d.posVar.x * random11();
    p.pos = Vec2(offsetX, offsetY);
    p.centre = p.pos;

    p.color = varied(d.startColor, d.startColorVar);
    const Color4F end = varied(d.endColor, d.endColorVar);
    p.deltaColor = {(end.r - p.color.r) * perSecond, (end.g - p.color.g) * perSecond,
                    (end.b - p.color.b) * perSecond, (end.a - p.color.a) * perSecond};

    p.size = std::max(0.f, d.startSize + d.startSizeVar * random11());
    if (d.endSize == ParticleDefinition::kSizeSameAsStart) {
        p.deltaSize = 0.f;
    } else {
        const float endSize = std::max(0.f, d.endSize + d.endSizeVar * random11());
        p.deltaSize = (endSize - p.size) * perSecond;
    }

    p.rotation = d.startSpin + d.startSpinVar * random11();
    const float endSpin = d.endSpin + d.endSpinVar * random11();
    p.deltaRotation = (endSpin - p.rotation) * perSecond;

    const float angle = (d.angle + d.angleVar * random11()) * kDegToRad;
    if (d.emitterMode == EmitterMode::Gravity) {
        const float speed = d.speed + d.speedVar * random11();
        p.dir = Vec2(std::cos(angle), std::sin(angle)) * speed;
        p.radialAccel = d.radialAccel + d.radialAccelVar * random11();
        p.tangentialAccel = d.tangentialAccel + d.tangentialAccelVar * random11();
    } else {
        p.angle = angle;
        p.radius = std::max(0.f, d.startRadius + d.startRadiusVar * random11());
        const float endRadius = std::max(0.f, d.endRadius + d.endRadiusVar * random11());
        p.deltaRadius = (endRadius - p.radius) * perSecond;
        p.degreesPerSecond = (d.rotatePerSecond + d.rotatePerSecondVar * random11()) * kDegToRad;
        p.pos = p.centre + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
    }
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    if (!(dt > 0.f)) return;  // also refuses NaN
    const ParticleDefinition& d = m_definition;

    // Age everyone and drop the dead first, keeping the order (a particle
    // is copied down only when one before it has died, and before it is
    // moved this frame: reading back a particle just moved stalls on the
    // stores of the move). Then move the living: particles born this frame
    // start at the emitter.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_particles.size(); ++i) {
        const float left = m_particles[i].timeToLive - dt;
        if (left <= 0.f) continue;
        if (kept != i) m_particles[kept] = m_particles[i];
        m_particles[kept++].timeToLive = left;
    }
    m_particles.resize(kept);

    std::size_t first = 0;
#if defined(__SSE2__)
    // Four at a time where the mode allows, the same moves to the bit (the
    // one-at-a-time chain of a square root and a division was a fifth of a
    // headless run's time).
    if (d.emitterMode == EmitterMode::Gravity) {
        for (; first + 4 <= m_particles.size(); first += 4) moveFourByGravity(&m_particles[first], dt, d.gravity);
    }
#endif
    for (std::size_t i = first; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        if (d.emitterMode == EmitterMode::Gravity) {
            Vec2 radial;
            const float len = p.pos.length();
            if (len > 0.f) radial = p.pos * (1.f / len);
            const Vec2 tangential(-radial.y, radial.x);
            const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + d.gravity;
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius = std::max(0.f, p.radius + p.deltaRadius * dt);
            p.pos = p.centre + Vec2(std::cos(p.angle), std::sin(p.angle)) * p.radius;
        }
        p.color.r = clamp01(p.color.r + p.deltaColor.r * dt);
        p.color.g = clamp01(p.color.g + p.deltaColor.g * dt);
        p.color.b = clamp01(p.color.b + p.deltaColor.b * dt);
        p.color.a = clamp01(p.color.a + p.deltaColor.a * dt);
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
    }

    if (m_active && m_emissionRate > 0.f) {
        const float interval = 1.f / m_emissionRate;
        const auto total = static_cast<std::size_t>(d.maxParticles);
        if (m_particles.size() < total) m_emitCounter += dt;
        while (m_particles.size() < total && m_emitCounter > 0.f) {
            addParticle();
            m_emitCounter -= interval;
        }
        if (m_particles.size() >= total) m_emitCounter = std::min(m_emitCounter, 0.f);
    }
    if (m_active) {
        m_elapsed += dt;
        if (d.duration >= 0.f && m_elapsed >= d.duration) stopSystem();
    }

    if (m_autoRemoveOnFinish && isFinished() && getParent()) {
        // The parent may hold the last reference: keep this object alive until
        // the end of the frame, the scheduler is still inside our update().
        retain();
        removeFromParentAndCleanup(true);
        autorelease();
    }
}

// An index out of range gives an empty view. The position has passed through the birth transform,
// so it is in the parent's space in Free mode and in the node's own space otherwise.
ParticleSystem::ParticleView ParticleSystem::particleAt(int index) const {
    if (index < 0 || index >= getParticleCount()) return {};
    const Particle& p = m_particles[static_cast<std::size_t>(index)];
    return {p.birth.apply(p.pos), p.size, p.rotation, p.color, p.timeToLive};
}

// --- drawing -----------------------------------------------------------------------------------

void ParticleSystem::draw(Renderer& renderer, const AffineTransform& transform) {
    if (m_particles.empty()) return;
    AffineTransform base = transform;
    if (m_positionType == ParticlePositionType::Free) {
        // `transform` maps our space to the target; particles sit in the
        // parent's space, so undo our own step first.
        const AffineTransform own = nodeToParentTransform();
        // A transform without area has no inverse, and nothing of the node would be visible
        // anyway.
        if (own.a * own.d - own.b * own.c == 0.f) return;  // scaled to nothing
        base = transform.after(own.inverted());
    }
    const bool builtInDot = !m_texture;
    const Texture2D* texture = builtInDot ? defaultDot() : m_texture.get();
    // The built-in dot can be missing too if its texture could not be made; then there is nothing
    // to draw with.
    if (!texture) return;
    QuadCommand quad;
    quad.texture = texture;
    quad.source = Rect(0.f, 0.f, static_cast<float>(texture->pixelsWide()), static_cast<float>(texture->pixelsHigh()));
    quad.blend = m_definition.blend;
    const float nodeAlpha = static_cast<float>(getOpacity()) / 255.f;
    for (const Particle& p : m_particles) {
        if (p.size < kMinDrawnSize) continue;
        // Particle alpha and node opacity multiply: an alpha of 0.5 under a node opacity of 128
        // gives 64. Results that round to 0 are skipped, which saves a quad nobody would see.
        const auto opacity = static_cast<std::uint8_t>(std::lround(p.color.a * nodeAlpha * 255.f));
        if (opacity == 0) continue;
        // The built-in dot looks the same at any angle, and unturned quads
        // composite about twice as fast.
        const float rad = builtInDot ? 0.f : p.rotation * kDegToRad;
        const float cs = std::cos(rad);
        const float sn = std::sin(rad);
        const float half = p.size * 0.5f;
        // Centre at pos, spun clockwise like a node, the quad from its corner.
        AffineTransform local{cs, -sn, sn, cs, p.pos.x, p.pos.y};
        // The quad starts at its corner, so the shift moves its middle onto the particle. At size
        // 10, no turn and pos (20, 30), the corner goes to (15, 25) and the middle to (20, 30).
        // The half size passes through the rotation first, so the middle stays fixed at any angle.
        local.tx -= local.a * half + local.c * half;
        local.ty -= local.b * half + local.d * half;
        quad.size = Size(p.size, p.size);
        // Read from the right: the quad is placed by local, carried by the transform frozen at
        // birth and then mapped to the target. In Free mode base starts from the parent's space,
        // so the emitter's transform is not applied twice.
        quad.toTarget = base.after(p.birth).after(local);
        quad.color = {static_cast<std::uint8_t>(std::lround(p.color.r * 255.f)),
                      static_cast<std::uint8_t>(std::lround(p.color.g * 255.f)),
                      static_cast<std::uint8_t>(std::lround(p.color.b * 255.f))};
        quad.opacity = opacity;
        renderer.drawQuad(quad);
    }
}

}  // namespace engine
