#include "engine/Random.h"

namespace engine {

// --- constants -----------------------------------------------------------------

namespace {
// The 64-bit LCG step under the output permutation; the increment must be odd.
constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 109;  // stream 54, shifted left and made odd
constexpr float kFloatScale = 1.0f / 16777216.0f;  // 2^-24: top 24 bits into [0, 1)
constexpr double kUnitClosed = 1.0 / 4294967295.0;  // maps 0..2^32-1 onto [0, 1]

// --- state -------------------------------------------------------------------------

struct State {
    std::uint64_t state = 0;
    std::uint32_t seed = Random::kDefaultSeed;
};

// --- internal functions -----------------------------------------------------------

std::uint32_t step(std::uint64_t& state) {
    const std::uint64_t old = state;
    state = old * kMultiplier + kIncrement;
    // The output is built from the state before the step; its top five bits choose the rotation.
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    // The mask turns a left shift by 32, undefined for rotation 0, into a shift by 0.
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

void seedState(State& s, std::uint32_t value) {
    s.seed = value;
    s.state = 0;
    step(s.state);
    s.state += value;
    // This second step spreads the seed through the state before the first draw.
    step(s.state);
}

State& state() {
    static State s = [] {
        State fresh;
        seedState(fresh, Random::kDefaultSeed);
        return fresh;
    }();
    return s;
}
}  // namespace

// --- public functions ---------------------------------------------------------------

void Random::seed(std::uint32_t value) { seedState(state(), value); }

std::uint32_t Random::currentSeed() { return state().seed; }

std::uint32_t Random::next() { return step(state().state); }

// A float holds 24 bits exactly, so the largest result stays below 1.
float Random::nextFloat() { return static_cast<float>(next() >> 8u) * kFloatScale; }

// Divided, not multiplied by kUnitClosed: the quotient is the correctly
// rounded one, which the product is not for every value.
float Random::nextUnit() { return static_cast<float>(static_cast<double>(next()) / 4294967295.0); }

float Random::nextSigned() { return static_cast<float>(static_cast<double>(next()) * kUnitClosed * 2.0 - 1.0); }

}  // namespace engine
