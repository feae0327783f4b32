/*
 * Tests the particle system from definition text to pixels. Small helpers build property-list XML,
 * base64 and deflated bytes; the fixture writes them into a temporary folder that serves as the
 * asset root, so a test loads a system by bare file name. A test then steps the system by hand in
 * fixed frames and reads back counts, particle views, captured log lines or the red channel of a
 * software-rendered frame. Particles are born inside update(), so at least one step must come
 * before a particle is read. The asset root, log sink, random seed and texture cache are shared
 * beyond a single test, which is why the fixture sets them up and puts back or clears what would
 * leak.
 */
#include "engine/ParticleSystem.h"

#include <gtest/gtest.h>

#include <random>
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/FileSystem.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/PropertyList.h"
#include "engine/Random.h"
#include "engine/Scene.h"
#include "engine/SoftwareRenderer.h"
#include "engine/Texture2D.h"
#include "engine/TextureCache.h"

namespace {

namespace fs = std::filesystem;
using engine::ParticleSystem;
using engine::RefPtr;
using engine::Vec2;

// run() turns a length of time into a whole number of these steps, so expected counts and
// distances are worked out in sixtieths of a second.
constexpr float kFrame = 1.f / 60.f;  // seconds

// --- definition files written by the tests ------------------------------------------------

std::string real(const std::string& key, double v) {
    // std::to_string prints a double with six decimals, so 0.2 becomes 0.200000 and anything
    // smaller than half a millionth would be written as zero.
    return "<key>" + key + "</key><real>" + std::to_string(v) + "</real>\n";
}
std::string integer(const std::string& key, long v) {
    return "<key>" + key + "</key><integer>" + std::to_string(v) + "</integer>\n";
}
// The value goes into the XML unescaped, so it must not hold characters such as < or &. The base64
// alphabet has neither, which lets picture data pass through here.
std::string text(const std::string& key, const std::string& v) {
    return "<key>" + key + "</key><string>" + v + "</string>\n";
}
// Entries are pasted straight into the top-level dict, so they must be complete key and value
// pairs, as the three helpers above return them.
std::string plist(const std::string& entries) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           entries + "</dict>\n</plist>\n";
}

/// One still particle that lives long: the base for movement tests.
std::string stillParticle() {
    // Tests append keys that are already present here and count on the later entry winning: adding
    // a speed of 60 after this speed of 0 gives a particle that moves. A duration of -1 emits
    // until stopped, and a finish size of -1 keeps the start size.
    return integer("maxParticles", 1) + real("particleLifespan", 10) + real("duration", -1) + real("speed", 0) +
           real("angle", 0) + real("startParticleSize", 20) + real("finishParticleSize", -1);
}

// Packs each three bytes into a 24-bit number and writes it as four 6-bit letters. The bytes 1, 2,
// 3, 4, 5 give 0x010203, then 0x040500 with a zero in place of the missing byte, and come out as
// AQIDBAU=.
std::string base64(const std::vector<std::uint8_t>& in) {
    static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < in.size(); i += 3) {
        const std::uint32_t n = (std::uint32_t(in[i]) << 16) | (i + 1 < in.size() ? std::uint32_t(in[i + 1]) << 8 : 0) |
                                (i + 2 < in.size() ? std::uint32_t(in[i + 2]) : 0);
        out += abc[(n >> 18) & 63];
        out += abc[(n >> 12) & 63];
        // A last group of one byte ends in two padding signs and one of two bytes in a single
        // sign, so the output length is always a multiple of four.
        out += i + 1 < in.size() ? abc[(n >> 6) & 63] : '=';
        out += i + 2 < in.size() ? abc[n & 63] : '=';
    }
    return out;
}

/// windowBits 15 + 16 writes a gzip header, 15 a zlib one.
std::vector<std::uint8_t> deflateBytes(const std::vector<std::uint8_t>& in, int windowBits) {
    // Zeroing the struct leaves the allocator hooks null, which tells zlib to use its own;
    // deflateInit2 reads them, so this must come first.
    z_stream zs{};
    // EXPECT is used rather than ASSERT because a fatal gtest assertion returns without a value,
    // which a function returning a vector can't do.
    EXPECT_EQ(deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is sized for the worst case, because deflate is called a single time with
    // Z_FINISH and has to end the stream in that one call.
    std::vector<std::uint8_t> out(deflateBound(&zs, in.size()) + 32);
    // Unless built with ZLIB_CONST, zlib declares its input pointer as non-const; deflate only
    // reads through it, so dropping the const changes nothing in the caller's data.
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused tail; otherwise the zero bytes after the stream would be encoded as part
    // of the picture data.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// --- fixture ------------------------------------------------------------------------------

class ParticleSystemTest : public ::testing::Test {
protected:
    // The random suffix keeps runs that happen at the same time out of each other's folders. The
    // old asset root and log sink are saved here because TearDown needs both.
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("tavolin-particles-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        m_oldRoot = engine::FileSystem::assetRoot();
        engine::FileSystem::setAssetRoot(m_dir.string());
        // The sink captures this fixture, so it must be taken out again before the fixture is
        // destroyed.
        m_oldSink = engine::setLogSink([this](const std::string& line) { m_lines.push_back(line); });
        // Some messages are logged one time only, as the missing-file test checks. Forgetting them
        // here lets a test expect its line whatever ran before it.
        engine::resetLogOnce();
        // A fixed seed makes the variances draw the same numbers on each run, so the counts
        // compared with a tolerance don't vary from run to run.
        engine::Random::seed(1234);
    }
    // The old sink goes back first, so that whatever the later steps might log doesn't land in
    // m_lines. Textures are cached under their names, so the purge keeps a later test from being
    // given a picture decoded by this one.
    void TearDown() override {
        engine::setLogSink(m_oldSink);
        engine::FileSystem::setAssetRoot(m_oldRoot);
        engine::TextureCache::purge();
        engine::AutoreleasePool::drain();
        fs::remove_all(m_dir);
    }

    // Binary mode keeps PNG bytes unchanged on every platform. The stream is a temporary that
    // closes at the end of the statement, so the file is complete before a loader opens it.
    void write(const std::string& name, const std::string& content) {
        std::ofstream(m_dir / name, std::ios::binary) << content;
    }
    // Loops call this again with the same name and other entries, so they depend on create()
    // reading the file afresh. The result can be null, which callers check before they use it.
    RefPtr<ParticleSystem> load(const std::string& name, const std::string& entries) {
        write(name, plist(entries));
        return ParticleSystem::create(name);
    }
    // Rounding rather than truncating matters: 0.25 s divided by the frame length may come out
    // just under 15, and a plain cast would then lose a step.
    static void run(ParticleSystem* s, float seconds) {
        for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) s->update(kFrame);
    }
    /// Red channel of the centre of a kShot x kShot frame with `root` drawn
    /// at design = frame pixels (y up).
    static constexpr int kShot = 200;
    // The matrix maps a design y to kShot - y, so y = 50 lands at 150 from the top. It is handed
    // to the root as its parent transform, so the nodes' own positions stay in y-up coordinates.
    static engine::FramePixels shoot(engine::SoftwareRenderer& renderer, engine::Node* root) {
        renderer.beginFrame(kShot, kShot);
        root->visit(renderer, engine::AffineTransform{1.f, 0.f, 0.f, -1.f, 0.f, float(kShot)});
        renderer.endFrame();
        return renderer.frame();
    }
    // Undoes the flip made by shoot(): design y = 50 is read from row 200 - 1 - 50 = 149. Red sits
    // in bits 16 to 23 of the packed pixel.
    static int red(const engine::FramePixels& f, Vec2 design) {
        return int((f.at(int(design.x), kShot - 1 - int(design.y)) >> 16) & 0xFFu);
    }

    fs::path m_dir;
    std::string m_oldRoot;
    engine::LogSink m_oldSink;
    // Holds every line logged since SetUp or the last clear(). Tests check exact counts, so one
    // that logs in several rounds clears it between them.
    std::vector<std::string> m_lines;
};

// --- emission -------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, EmitsFromAFileForItsDurationThenLetsParticlesFinish) {
    // Fifty particles over a life of 1 s give 50 births a second. After 0.25 s that is 12.5, plus
    // the first one born at the very start, hence about 13, and about 26 after 0.5 s.
    auto s = load("burst.plist", integer("maxParticles", 50) + real("particleLifespan", 1) +
                                     real("particleLifespanVariance", 0.2) + real("duration", 0.5) +
                                     real("speed", 40) + real("angleVariance", 180));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(s->getEmissionRate(), 50.f) << "maxParticles / life";
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getParticleCount(), 0);

    run(s.get(), 0.25f);
    const int quarter = s->getParticleCount();
    run(s.get(), 0.25f);
    const int half = s->getParticleCount();
    EXPECT_NEAR(quarter, 13, 2);
    EXPECT_NEAR(half, 26, 2);
    EXPECT_FALSE(s->isActive()) << "a 0.5 s duration ends emission by itself";

    int previous = half;
    float t = 0.5f;
    // The loop ends near t = 1.3, about the earliest moment the last particles can die (born near
    // 0.5, living at least 0.8), so some must still be alive after it.
    while (t < 0.5f + 0.79f) {  // every particle lives at least 0.8 s
        s->update(kFrame);
        t += kFrame;
        ASSERT_LE(s->getParticleCount(), previous) << "no new particles after the duration, t=" << t;
        previous = s->getParticleCount();
    }
    EXPECT_GT(s->getParticleCount(), 0) << "the last ones born are still alive";
    run(s.get(), 0.45f);  // past the longest life, 1.2 s after the last birth
    EXPECT_EQ(s->getParticleCount(), 0);
    EXPECT_TRUE(s->isFinished());
    // The file gives just six keys, so this also checks that leaving the others out is not
    // reported.
    EXPECT_TRUE(m_lines.empty());
}

// Forty particles over 0.5 s make 80 births a second. Lives range from 0.4 to 0.6 s, so after 2 s
// the pool has reached a steady level, while 0.25 s after a reset nothing has died yet and 80 *
// 0.25 = 20 are alive.
TEST_F(ParticleSystemTest, StopLetsLiveParticlesFinishAndResetStartsAgainFromNothing) {
    auto s = load("forever.plist", integer("maxParticles", 40) + real("particleLifespan", 0.5) +
                                       real("particleLifespanVariance", 0.1) + real("duration", -1));
    ASSERT_TRUE(s);
    run(s.get(), 2.f);
    EXPECT_TRUE(s->isActive()) << "duration -1 emits until stopped";
    EXPECT_GT(s->getParticleCount(), 30);

    s->stopSystem();
    EXPECT_FALSE(s->isActive());
    const int atStop = s->getParticleCount();
    // A step taken right after the stop shows that stopping only ends births: the count may drop a
    // little but must not fall to zero.
    s->update(kFrame);
    EXPECT_GT(s->getParticleCount(), 0);
    EXPECT_LE(s->getParticleCount(), atStop);
    run(s.get(), 0.6f + kFrame);  // life + variance, one frame of slack
    EXPECT_EQ(s->getParticleCount(), 0);

    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    EXPECT_EQ(s->getParticleCount(), 0);
    run(s.get(), 0.25f);
    EXPECT_NEAR(s->getParticleCount(), 20, 2) << "emitting again at 80 per second";

    // Only 0.35 s have passed since the last reset, less than the shortest life of 0.4 s, so the
    // pool is certain to hold live particles for the next reset to drop.
    run(s.get(), 0.1f);
    s->resetSystem();
    EXPECT_EQ(s->getParticleCount(), 0) << "reset drops the particles that were alive";
}

TEST_F(ParticleSystemTest, TotalParticlesCapsThePool) {
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-1), nullptr);
    // A count beyond the limit is refused when given in code, while the same excess in a file is
    // cut down to the limit, as the out-of-range test shows.
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(engine::ParticleDefinition::kMaxParticlesLimit + 1), nullptr);
    RefPtr<ParticleSystem> s = ParticleSystem::createWithTotalParticles(10);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTotalParticles(), 10);
    // A rate of 1000 over 0.1 s asks for about 100 births, ten times the pool, so the count can
    // only stop at 10 because of the cap.
    s->setEmissionRate(1000.f);
    run(s.get(), 0.1f);
    EXPECT_EQ(s->getParticleCount(), 10);
    // Shrinking drops the surplus live particles at once, without waiting for an update, and the
    // step after it checks that births don't refill the pool past the new size.
    s->setTotalParticles(3);
    EXPECT_EQ(s->getParticleCount(), 3);
    s->update(kFrame);
    EXPECT_EQ(s->getParticleCount(), 3);
    // A negative size counts as zero here, unlike in createWithTotalParticles, which returns null
    // for it.
    s->setTotalParticles(-5);
    EXPECT_EQ(s->getTotalParticles(), 0);
    EXPECT_EQ(s->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AutoRemoveOnFinishLeavesTheParent) {
    for (const bool autoRemove : {true, false}) {
        RefPtr<engine::Node> parent = engine::Node::create();
        RefPtr<ParticleSystem> s =
            load("short.plist", integer("maxParticles", 10) + real("particleLifespan", 0.2) + real("duration", 0.1));
        ASSERT_TRUE(s);
        s->setAutoRemoveOnFinish(autoRemove);
        // The parent is never in a running scene, so run() is what drives the system. Births end
        // at 0.1 s and lives last 0.2 s, so particles remain at 0.2 s and are gone well before 0.4
        // s.
        parent->addChild(s.get());
        run(s.get(), 0.2f);
        EXPECT_EQ(parent->getChildrenCount(), 1u) << "still has live particles";
        // The system finishes, and may leave its parent, partway through this run, and update() is
        // still called on it afterwards. The local RefPtr is what surely keeps it alive then.
        run(s.get(), 0.2f);
        EXPECT_TRUE(s->isFinished());
        EXPECT_EQ(parent->getChildrenCount(), autoRemove ? 0u : 1u) << autoRemove;
    }
}

TEST_F(ParticleSystemTest, RunsByItselfOnceInARunningScene) {
    engine::Director& director = engine::Director::instance();
    RefPtr<engine::Scene> scene = engine::Scene::create();
    RefPtr<ParticleSystem> s = load("scene.plist", integer("maxParticles", 30) + real("particleLifespan", 1));
    ASSERT_TRUE(s);
    scene->addChild(s.get());
    // The scene has been filled but not started, so this frame must not reach the system; a birth
    // here would also shift the count expected below.
    director.stepFrame(kFrame);
    EXPECT_EQ(s->getParticleCount(), 0) << "not stepped before its scene runs";
    director.runWithScene(scene.get());
    // Thirty frames are half a second, and 30 particles over a 1 s life give 30 births a second,
    // hence about 15.
    for (int i = 0; i < 30; ++i) director.stepFrame(kFrame);
    EXPECT_NEAR(s->getParticleCount(), 15, 2);
    // The director is one shared instance, so the running scene has to be cleared before the next
    // test.
    director.reset();
}

// --- movement ---------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, GravityAndSpeedMoveAParticleTheRightWay) {
    // 0.5 s of fixed 1/60 steps: velocity first, then position, so a constant
    // acceleration a covers a * (T^2 / 2 + T dt / 2).
    const float accelFactor = 0.5f * 0.25f + 0.5f * 0.5f * kFrame;
    // The factor comes to 0.125 + 0.00417 = 0.12917, so a gravity of -100 moves a particle by
    // -12.92 in 0.5 s. Launched upwards at 60 it gains 30 and loses that, ending at about 17.08.
    const struct {
        const char* what;
        Vec2 gravity;
        float angle;
        float speed;
        Vec2 expected;
    } cases[] = {
        {"falls", {0, -100}, 0, 0, {0, -100 * accelFactor}},
        {"blown right", {80, 0}, 0, 0, {80 * accelFactor, 0}},
        {"launched right", {0, 0}, 0, 60, {30, 0}},
        {"launched up, falling back", {0, -100}, 90, 60, {0, 30 - 100 * accelFactor}},
        {"launched left", {0, 0}, 180, 60, {-30, 0}},
    };
    for (const auto& c : cases) {
        auto s = load("gravity.plist", stillParticle() + real("gravityx", c.gravity.x) + real("gravityy", c.gravity.y) +
                                           real("angle", c.angle) + real("speed", c.speed));
        ASSERT_TRUE(s) << c.what;
        s->setPosition(100.f, 200.f);
        // The frame of birth must not move the particle. That leaves exactly the 30 steps of the
        // run below for the expected distance.
        s->update(kFrame);  // born now, at the emitter
        ASSERT_EQ(s->getParticleCount(), 1) << c.what;
        EXPECT_EQ(s->particleAt(0).position, Vec2(100.f, 200.f)) << c.what;
        run(s.get(), 0.5f);
        const Vec2 moved = s->particleAt(0).position - Vec2(100.f, 200.f);
        EXPECT_NEAR(moved.x, c.expected.x, 0.05f) << c.what;
        EXPECT_NEAR(moved.y, c.expected.y, 0.05f) << c.what;
    }
}

TEST_F(ParticleSystemTest, RadialAndTangentialAccelerationAreAroundTheEmitter) {
    auto s = load("swirl.plist", integer("maxParticles", 20) + real("particleLifespan", 10) +
                                     real("sourcePositionVariancex", 10) + real("radialAcceleration", 100) +
                                     real("tangentialAcceleration", 100));
    ASSERT_TRUE(s);
    // At 1e5 a second the first frame asks for over 1600 births, so the whole pool is born
    // together and index i means the same particle before and after the run.
    s->setEmissionRate(1e5f);
    s->update(kFrame);
    ASSERT_EQ(s->getParticleCount(), 20);
    std::vector<float> born;
    for (int i = 0; i < 20; ++i) born.push_back(s->particleAt(i).position.x);
    run(s.get(), 0.2f);
    for (int i = 0; i < 20; ++i) {
        if (std::fabs(born[i]) < 0.5f) continue;  // too close to the centre to have a direction
        const Vec2 p = s->particleAt(i).position;
        EXPECT_GT(p.length(), std::fabs(born[i])) << "radial pushes away, particle " << i;
        // A counter-clockwise turn sends a particle on the right upwards and one on the left
        // downwards, so y and the starting x share a sign on both sides.
        EXPECT_GT(p.y * born[i], 0.f) << "tangential turns counter-clockwise, particle " << i;
    }
}

TEST_F(ParticleSystemTest, RadiusModeKeepsParticlesOnTheirCircle) {
    auto s = load("orbit.plist", integer("maxParticles", 20) + real("particleLifespan", 2) + integer("emitterType", 1) +
                                     real("maxRadius", 100) + real("minRadius", 100) + real("rotatePerSecond", 90) +
                                     real("angle", 0) + real("angleVariance", 180));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getEmitterMode(), engine::EmitterMode::Radius);
    s->setPosition(300.f, 300.f);
    // Ninety frames are 1.5 s, less than the 2 s life. With equal radii at both ends the distance
    // must stay at 100 in every frame, whatever angle a particle started from.
    for (int frame = 0; frame < 90; ++frame) {
        s->update(kFrame);
        for (int i = 0; i < s->getParticleCount(); ++i)
            ASSERT_NEAR(s->particleAt(i).position.distance({300.f, 300.f}), 100.f, 0.01f) << frame << " " << i;
    }

    // One particle from angle 0 turning 90 degrees a second while the radius
    // shrinks from 100 to 0 over its 2 s life.
    auto one = load("spiral.plist", stillParticle() + integer("emitterType", 1) + real("particleLifespan", 2) +
                                        real("maxRadius", 100) + real("minRadius", 0) + real("rotatePerSecond", 90));
    ASSERT_TRUE(one);
    one->update(kFrame);
    EXPECT_NEAR(one->particleAt(0).position.x, 100.f, 1e-3f);
    run(one.get(), 1.f);
    EXPECT_NEAR(one->particleAt(0).position.x, 0.f, 0.05f);
    EXPECT_NEAR(one->particleAt(0).position.y, 50.f, 0.05f) << "a quarter turn counter-clockwise, half the radius";
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereTheyWereBornInTheParentsSpace) {
    // Half a second at 50 points a second is a drift of 25. A scale of 2 doubles it, and a
    // positive rotation turns clockwise, so 90 degrees sends +x to -y.
    const struct {
        const char* what;
        float scale;
        float rotation;
        Vec2 expectedDrift;  // of the first particle after 0.5 s at 50 pt/s along +x
    } cases[] = {
        {"plain", 1.f, 0.f, {25, 0}},
        {"scaled", 2.f, 0.f, {50, 0}},
        {"turned clockwise", 1.f, 90.f, {0, -25}},
    };
    for (const auto& c : cases) {
        auto s = load("free.plist", integer("maxParticles", 2) + real("particleLifespan", 1) + real("speed", 50) +
                                        real("angle", 0));
        ASSERT_TRUE(s) << c.what;
        EXPECT_EQ(s->getPositionType(), engine::ParticlePositionType::Free);
        s->setPosition(100.f, 100.f);
        s->setScale(c.scale);
        s->setRotation(c.rotation);
        s->update(kFrame);
        ASSERT_EQ(s->getParticleCount(), 1);
        s->setPosition(300.f, 300.f);  // moving the emitter leaves the first particle behind
        // Putting scale and rotation back after the birth checks that the particle keeps the drift
        // it was given at birth; reading them later would give 25 along x in all three cases.
        s->setScale(1.f);
        s->setRotation(0.f);
        // Two particles over a life of 1 s make 2 births a second, so the second one appears about
        // when this run ends.
        run(s.get(), 0.5f);
        ASSERT_EQ(s->getParticleCount(), 2) << c.what;
        const Vec2 first = s->particleAt(0).position;
        EXPECT_NEAR(first.x, 100.f + c.expectedDrift.x, 0.05f) << c.what;
        EXPECT_NEAR(first.y, 100.f + c.expectedDrift.y, 0.05f) << c.what;
        // The tolerance of 1 leaves room for one frame of movement, 50 / 60 = 0.83.
        EXPECT_NEAR(s->particleAt(1).position.distance({300.f, 300.f}), 0.f, 1.f) << "born at the new place";
    }
}

TEST_F(ParticleSystemTest, FreeParticlesAreDrawnWhereTheyWereGroupedOnesFollowTheEmitter) {
    for (const auto type : {engine::ParticlePositionType::Free, engine::ParticlePositionType::Grouped}) {
        RefPtr<engine::Node> root = engine::Node::create();
        auto s = load("draw.plist", stillParticle() + real("finishColorAlpha", 1));
        ASSERT_TRUE(s);
        s->setPositionType(type);
        root->addChild(s.get());
        s->setPosition(50.f, 50.f);
        s->update(kFrame);
        // There is no update between this move and the drawing, so the difference between the two
        // types has to come from how the particles are placed when drawn.
        s->setPosition(150.f, 150.f);
        engine::SoftwareRenderer renderer;
        const engine::FramePixels f = shoot(renderer, root.get());
        const bool free = type == engine::ParticlePositionType::Free;
        EXPECT_EQ(red(f, {50, 50}) > 200, free) << "free: drawn where it was born";
        EXPECT_EQ(red(f, {150, 150}) > 200, !free) << "grouped: drawn with the emitter";
        EXPECT_EQ(red(f, {100, 100}), 0);
    }
}

// A red of 0.3 is about 77 of 255. Three added together reach about 230, while three blended with
// destination factor 771 replace each other and stay near 77, so the ranges tell the two blends
// apart.
TEST_F(ParticleSystemTest, AdditiveParticlesBrightenWhereTheyOverlap) {
    const struct {
        const char* what;
        int count;
        int dst;
        int minRed;
        int maxRed;
    } cases[] = {
        {"one, additive", 1, 1, 60, 95},
        {"three, additive", 3, 1, 200, 255},
        {"three, normal", 3, 771, 60, 95},
    };
    for (const auto& c : cases) {
        RefPtr<engine::Node> root = engine::Node::create();
        auto s = load("glow.plist", integer("maxParticles", c.count) + real("particleLifespan", 10) +
                                        real("startParticleSize", 30) + real("startColorRed", 0.3) +
                                        real("startColorGreen", 0.3) + real("startColorBlue", 0.3) +
                                        real("finishColorAlpha", 1) + integer("blendFuncSource", 770) +
                                        integer("blendFuncDestination", c.dst));
        ASSERT_TRUE(s) << c.what;
        s->setEmissionRate(1000.f);
        s->setPosition(100.f, 100.f);
        root->addChild(s.get());
        // The drawing follows the birth frame directly, so the start colour decides the result and
        // the finish colours left out of the file have no time to matter.
        s->update(kFrame);
        ASSERT_EQ(s->getParticleCount(), c.count);
        engine::SoftwareRenderer renderer;
        const engine::FramePixels f = shoot(renderer, root.get());
        EXPECT_GE(red(f, {100, 100}), c.minRed) << c.what;
        EXPECT_LE(red(f, {100, 100}), c.maxRed) << c.what;
        EXPECT_EQ(red(f, {140, 100}), 0) << c.what << ": nothing beyond the particle";
    }
}

TEST_F(ParticleSystemTest, SizesColoursAndSpinGoFromStartToEndOverTheLife) {
    auto s = load("grow.plist", stillParticle() + real("particleLifespan", 1) + real("startParticleSize", 10) +
                                    real("finishParticleSize", 30) + real("rotationStart", 0) +
                                    real("rotationEnd", 90) + real("startColorRed", 1) + real("startColorBlue", 0) +
                                    real("finishColorRed", 0) + real("finishColorBlue", 1) +
                                    real("finishColorAlpha", 0));
    ASSERT_TRUE(s);
    s->update(kFrame);
    EXPECT_FLOAT_EQ(s->particleAt(0).size, 10.f);
    // Half of the 1 s life, so each value should sit midway: size 20 between 10 and 30, spin 45
    // between 0 and 90. The file gives no start alpha, so reaching 0.5 also relies on a default of
    // 1.
    run(s.get(), 0.5f);
    const ParticleSystem::ParticleView p = s->particleAt(0);
    EXPECT_NEAR(p.size, 20.f, 0.05f);
    EXPECT_NEAR(p.rotation, 45.f, 0.1f);
    EXPECT_NEAR(p.color.r, 0.5f, 0.01f);
    EXPECT_NEAR(p.color.b, 0.5f, 0.01f);
    EXPECT_NEAR(p.color.a, 0.5f, 0.01f);
    EXPECT_NEAR(p.timeToLive, 0.5f, 0.01f);
}

TEST_F(ParticleSystemTest, SizesAndVariancesAreReadAndWritten) {
    auto s = load("sizes.plist", stillParticle() + integer("startParticleSize", 32) +
                                     real("startParticleSizeVariance", 4.5) + text("finishParticleSize", "8") +
                                     real("finishParticleSizeVariance", 2) + real("sourcePositionVariancex", 7) +
                                     real("sourcePositionVariancey", 3));
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->getStartSize(), 32.f) << "an <integer> is a number too";
    EXPECT_FLOAT_EQ(s->getStartSizeVar(), 4.5f);
    EXPECT_FLOAT_EQ(s->getEndSize(), 8.f) << "so is a numeric <string>";
    EXPECT_FLOAT_EQ(s->getEndSizeVar(), 2.f);
    EXPECT_EQ(s->getPosVar(), Vec2(7.f, 3.f));

    // The game scales all four by the screen factor; new particles follow.
    const float fx = 1.5f;
    s->setStartSize(s->getStartSize() * fx);
    s->setStartSizeVar(0.f);
    // The end size variance is still 3 when the particle is born, yet its size must stay exactly
    // 48. The same-as-start value therefore has to switch the variance off too.
    s->setEndSize(engine::ParticleDefinition::kSizeSameAsStart);
    s->setEndSizeVar(s->getEndSizeVar() * fx);
    s->setPosVar({0.f, 0.f});
    EXPECT_FLOAT_EQ(s->getStartSize(), 48.f);
    EXPECT_FLOAT_EQ(s->getEndSizeVar(), 3.f);
    s->update(kFrame);
    run(s.get(), 0.5f);
    EXPECT_FLOAT_EQ(s->particleAt(0).size, 48.f) << "end size -1 keeps the start size";

    // The pool holds one particle and the live one was born with the old end size, so without the
    // reset the new settings would never reach a particle.
    s->resetSystem();
    s->setEndSize(0.f);
    s->setEndSizeVar(0.f);
    s->update(kFrame);
    run(s.get(), 5.f);
    EXPECT_NEAR(s->particleAt(0).size, 24.f, 0.1f) << "halfway through a 10 s life from 48 to 0";
}

// --- bad input ---------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, MissingCorruptOrMalformedFilesGiveNullAndALogLine) {
    // The cases fail at different stages: no file, XML cut off, a binary property list, a root
    // that isn't a dict, a word where a number belongs, and a number that fits a double but not a
    // float.
    const struct {
        const char* name;
        const char* content;  // nullptr: no file at all
    } cases[] = {
        {"missing.plist", nullptr},
        {"corrupt.plist", "<?xml version=\"1.0\"?><plist><dict><key>angle</key><real>9"},
        {"binary.plist", "bplist00\x01\x02\x03"},
        {"array.plist", "<plist version=\"1.0\"><array><real>1</real></array></plist>"},
        {"wordy.plist", "<plist><dict><key>angle</key><string>up</string></dict></plist>"},
        {"huge.plist", "<plist><dict><key>speed</key><real>1e300</real></dict></plist>"},
    };
    for (const auto& c : cases) {
        m_lines.clear();
        if (c.content) write(c.name, c.content);
        EXPECT_EQ(ParticleSystem::create(c.name), nullptr) << c.name;
        // Exactly one line per failure, naming the file, so that neither a silent failure nor a
        // double report passes.
        ASSERT_EQ(m_lines.size(), 1u) << c.name;
        EXPECT_NE(m_lines[0].find(c.name), std::string::npos) << m_lines[0];
    }
    m_lines.clear();
    EXPECT_EQ(ParticleSystem::create("missing.plist"), nullptr);
    EXPECT_TRUE(m_lines.empty()) << "a missing file is reported once";
}

TEST_F(ParticleSystemTest, OutOfRangeValuesAreRepairedAndLogged) {
    auto s = load("odd.plist", integer("maxParticles", 5000000) + integer("emitterType", 7) +
                                   integer("blendFuncSource", 12345) + real("particleLifespan", -3));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->getTotalParticles(), engine::ParticleDefinition::kMaxParticlesLimit);
    EXPECT_EQ(s->getEmitterMode(), engine::EmitterMode::Gravity);
    EXPECT_EQ(s->getBlendFunc().src, engine::BlendFactor::SrcAlpha);
    EXPECT_EQ(s->getDefinition().life, 0.f);
    // Four values are repaired but three lines are expected, so repairs and log lines don't match
    // one to one.
    EXPECT_EQ(m_lines.size(), 3u);
    run(s.get(), 0.5f);  // a zero life emits nothing rather than dividing by it
    EXPECT_EQ(s->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, BlendFactorsMapFromTheirGLNumbers) {
    const struct {
        int gl;
        engine::BlendFactor factor;
    } cases[] = {{0, engine::BlendFactor::Zero},        {1, engine::BlendFactor::One},
                 {770, engine::BlendFactor::SrcAlpha},  {771, engine::BlendFactor::OneMinusSrcAlpha},
                 {774, engine::BlendFactor::DstColor},  {769, engine::BlendFactor::OneMinusSrcColor}};
    for (const auto& c : cases) EXPECT_EQ(engine::blendFactorFromGL(c.gl), c.factor) << c.gl;
    // An unknown number gives an empty optional rather than a default. Falling back to SrcAlpha,
    // as the test above sees for 12345, happens when a definition is loaded.
    EXPECT_FALSE(engine::blendFactorFromGL(2).has_value());
    auto s = load("add.plist", integer("blendFuncSource", 770) + integer("blendFuncDestination", 1));
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->getBlendFunc().isAdditive());
}

// --- textures -----------------------------------------------------------------------------------

TEST_F(ParticleSystemTest, EmbeddedTextureDataDecodesWhenThePictureIsMissing) {
    const std::vector<std::uint32_t> pixels(4 * 3, engine::packPremultiplied({255, 0, 0, 255}));
    const auto png = engine::Image::encodePng(pixels.data(), 4, 3);
    ASSERT_TRUE(png.has_value());
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"gzip", deflateBytes(*png, 15 + 16)},
        {"zlib", deflateBytes(*png, 15)},
        {"raw", *png},
    };
    for (const auto& c : cases) {
        // Each case uses its own picture name. With a shared one the cache would hand back the
        // texture of the first case and the other encodings would never be decoded.
        const std::string picture = std::string("embedded_") + c.what + ".png";
        auto s = load("embedded.plist", stillParticle() + text("textureFileName", picture) +
                                            text("textureImageData", base64(c.bytes)));
        ASSERT_TRUE(s) << c.what;
        engine::Texture2D* t = s->getTexture();
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(t->pixelsWide(), 4);
        EXPECT_EQ(t->pixelsHigh(), 3);
        // The picture is a single colour, so this checks that the pixel value survives the trip,
        // not which way up the rows are stored.
        EXPECT_EQ(t->pixel(2, 1), pixels[0]) << c.what;
        auto again = ParticleSystem::create("embedded.plist");
        EXPECT_EQ(again->getTexture(), t) << "decoded once, then shared through the cache under its name";
    }
    // Falling back to the embedded data is normal here: the absence of the picture file must not
    // be logged.
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(ParticleSystemTest, APictureFileBeatsEmbeddedDataAndBrokenDataStillGivesASystem) {
    const std::vector<std::uint32_t> green(2 * 2, engine::packPremultiplied({0, 255, 0, 255}));
    const auto png = engine::Image::encodePng(green.data(), 2, 2);
    ASSERT_TRUE(png.has_value());
    // Building the string from iterators keeps the zero bytes of the PNG, where a plain character
    // pointer would stop at the first one.
    write("spark.png", std::string(png->begin(), png->end()));
    const std::vector<std::uint32_t> redPixels(8 * 8, engine::packPremultiplied({255, 0, 0, 255}));
    const auto redPng = engine::Image::encodePng(redPixels.data(), 8, 8);
    // The two pictures differ in size, 2 pixels wide on disk and 8 embedded, so the width tells
    // which one was used. The 31 is 15 + 16, a gzip header.
    auto s = load("file.plist", stillParticle() + text("textureFileName", "spark.png") +
                                    text("textureImageData", base64(deflateBytes(*redPng, 31))));
    ASSERT_TRUE(s);
    ASSERT_NE(s->getTexture(), nullptr);
    EXPECT_EQ(s->getTexture()->pixelsWide(), 2) << "the file on disk wins";

    std::vector<std::uint8_t> truncated = deflateBytes(*redPng, 31);
    // Half of the stream still starts with a valid gzip header, so the failure comes while
    // inflating and not when the format is recognised.
    truncated.resize(truncated.size() / 2);
    const struct {
        const char* what;
        std::string data;
    } broken[] = {{"truncated gzip", base64(truncated)}, {"not base64", "@@@@"}, {"not a picture", base64({1, 2, 3, 4, 5})}};
    for (const auto& b : broken) {
        m_lines.clear();
        auto bad = load("broken.plist", stillParticle() + text("textureFileName", "gone.png") +
                                            text("textureImageData", b.data));
        ASSERT_TRUE(bad) << b.what << ": a definition with a bad picture still makes a system";
        EXPECT_EQ(bad->getTexture(), nullptr) << b.what;
        // The picture file is missing and the embedded data is unusable, yet only one line is
        // expected for both.
        EXPECT_EQ(m_lines.size(), 1u) << b.what;
        bad->setPosition(100.f, 100.f);
        bad->update(kFrame);
        engine::SoftwareRenderer renderer;
        RefPtr<engine::Node> root = engine::Node::create();
        root->addChild(bad.get());
        const engine::FramePixels f = shoot(renderer, root.get());
        EXPECT_GT(red(f, {100, 100}), 100) << b.what << ": drawn as the built-in dot";
    }
}

TEST_F(ParticleSystemTest, TheSameSeedGivesTheSameParticles) {
    const std::string def = integer("maxParticles", 30) + real("speed", 80) + real("speedVariance", 40) +
                            real("angleVariance", 180) + real("startParticleSizeVariance", 8) +
                            real("particleLifespanVariance", 0.5) + real("sourcePositionVariancex", 20);
    std::vector<float> runs[2];
    for (auto& values : runs) {
        // Seeding comes before loading, so draws made while the system is created are repeated
        // too.
        engine::Random::seed(99);
        auto s = load("seeded.plist", def);
        ASSERT_TRUE(s);
        run(s.get(), 0.5f);
        for (int i = 0; i < s->getParticleCount(); ++i) {
            const auto p = s->particleAt(i);
            values.insert(values.end(), {p.position.x, p.position.y, p.size, p.timeToLive});
        }
    }
    // Without this, two runs that emitted nothing would compare equal and the test would pass
    // without checking any particle.
    ASSERT_FALSE(runs[0].empty());
    EXPECT_EQ(runs[0], runs[1]);
}

// Where the processor allows, gravity-mode particles are moved four at a
// time and the rest of the pool one at a time; both must give the same
// particles to the bit, or pictures would depend on the pool's size and the
// machine. The first three of a pool of three (moved one at a time) and of a
// pool of seven (moved in a four) are born alike and must stay alike.
TEST_F(ParticleSystemTest, ParticlesMovedFourAtATimeMatchThoseMovedOneAtATimeToTheBit) {
    engine::ParticleDefinition pulled;
    pulled.life = 3.f;
    pulled.speed = 80.f;
    pulled.speedVar = 40.f;
    pulled.angleVar = 180.f;
    pulled.gravity = {10.f, -50.f};
    pulled.radialAccel = 30.f;
    // A variance larger than the base value lets the acceleration fall anywhere from -30 to 90, so
    // some particles can be pulled in while others are pushed out.
    pulled.radialAccelVar = 60.f;
    pulled.tangentialAccel = -40.f;
    pulled.tangentialAccelVar = 25.f;
    pulled.posVar = {15.f, 10.f};
    pulled.startSize = 30.f;
    pulled.startSizeVar = 20.f;
    pulled.endSize = 0.f;
    pulled.startSpinVar = 90.f;
    pulled.endSpin = 720.f;
    pulled.startColorVar = {0.5f, 0.5f, 0.5f, 0.5f};
    pulled.endColor = {0.f, 0.2f, 1.f, 0.f};
    engine::ParticleDefinition atTheEmitter = pulled;  // |pos| = 0: no radial direction yet
    atTheEmitter.speed = 0.f;
    atTheEmitter.speedVar = 0.f;
    atTheEmitter.posVar = {};
    // With neither speed, offset nor gravity the distance to the emitter stays zero, so the case
    // with no radial direction is met in every step and not just the first.
    engine::ParticleDefinition still = atTheEmitter;  // stays at the emitter for good
    still.gravity = {};
    const struct {
        const char* name;
        engine::ParticleDefinition definition;
        float seconds;  // of the 3 s life
    } cases[] = {{"pulled about", pulled, 2.9f}, {"born at the emitter", atTheEmitter, 1.f}, {"still", still, 1.f}};
    // memcpy rather than std::bit_cast, which the browser build's C++ library lacks.
    const auto bits = [](float v) {
        std::uint32_t b = 0;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    for (const auto& c : cases) {
        RefPtr<ParticleSystem> pools[2];
        for (int k = 0; k < 2; ++k) {
            engine::ParticleDefinition d = c.definition;
            // Three is too few for a group of four, while seven makes one such group and leaves
            // three over, so the first three take different paths in the two pools.
            d.maxParticles = k == 0 ? 3 : 7;
            // Reseeding for each pool gives its first three particles the same draws; the larger
            // pool simply goes on drawing for the other four.
            engine::Random::seed(4242);
            pools[k] = ParticleSystem::createWithDefinition(d);
            ASSERT_TRUE(pools[k]);
            pools[k]->setEmissionRate(1e6f);  // the whole pool in the first frame
            run(pools[k].get(), c.seconds);
            ASSERT_EQ(pools[k]->getParticleCount(), d.maxParticles) << c.name;
        }
        // Index i can stand for the same particle in both pools because no run reaches the 3 s
        // life, so no death disturbs the order.
        for (int i = 0; i < 3; ++i) {
            const auto one = pools[0]->particleAt(i), four = pools[1]->particleAt(i);
            const float a[] = {one.position.x, one.position.y, one.size,    one.rotation,  one.color.r,
                               one.color.g,    one.color.b,    one.color.a, one.timeToLive};
            const float b[] = {four.position.x, four.position.y, four.size,    four.rotation,  four.color.r,
                               four.color.g,    four.color.b,    four.color.a, four.timeToLive};
            for (std::size_t f = 0; f < std::size(a); ++f)
                EXPECT_EQ(bits(a[f]), bits(b[f])) << c.name << ": particle " << i << " field " << f << ": " << a[f]
                                                  << " / " << b[f];
        }
    }
}

TEST_F(ParticleSystemTest, ABirthOffsetTakesItsTwoDrawsInOneOrderWhateverTheCompiler) {
    // Written as one call, the two draws of the offset come in whichever
    // order the compiler evaluates arguments (GCC and clang differ), and with
    // them every particle picture. The life is drawn first, then y, then x.
    auto s = load("offset.plist",
                  stillParticle() + real("sourcePositionVariancex", 10) + real("sourcePositionVariancey", 1000));
    ASSERT_TRUE(s);
    s->setPosition(100.f, 200.f);
    for (const std::uint32_t seed : {7u, 99u, 2024u}) {
        SCOPED_TRACE(seed);
        // Empties the pool of one, so the next update has room for a birth. Seeding comes after
        // it, which makes the birth's draws the first of the new sequence.
        s->resetSystem();
        engine::Random::seed(seed);
        s->update(kFrame);
        ASSERT_EQ(s->getParticleCount(), 1);
        // Rewinds to the same start so the test can replay the birth's draws itself. The life
        // takes one even though the file gives it no variance, so that draw has to be skipped
        // first.
        engine::Random::seed(seed);
        (void)engine::Random::nextSigned();  // the life
        // Separate statements fix the order of the two draws here, which is what the birth code is
        // being held to.
        const float y = 1000.f * engine::Random::nextSigned();
        const float x = 10.f * engine::Random::nextSigned();
        const Vec2 born = s->particleAt(0).position;
        EXPECT_NEAR(born.x, 100.f + x, 1e-3f);
        EXPECT_NEAR(born.y, 200.f + y, 1e-2f);
    }
}

}  // namespace
