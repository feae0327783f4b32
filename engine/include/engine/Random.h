#pragma once
// The process-wide random source: a small PCG-style generator (64-bit state,
// 32-bit output). It is seeded, so a test or a script run that sets the same
// seed sees exactly the same values; without a seed every run starts from
// kDefaultSeed and repeats too.

#include <cstdint>

namespace engine {

class Random {
public:
    /// The seed every run starts from until seed() is called.
    static constexpr std::uint32_t kDefaultSeed = 42;

    Random() = delete;

    /// Restarts the sequence from `value`; the same value gives the same sequence.
    static void seed(std::uint32_t value);
    /// The seed the current sequence started from.
    [[nodiscard]] static std::uint32_t currentSeed();
    /// Next value, uniform over the whole unsigned 32-bit range.
    [[nodiscard]] static std::uint32_t next();
    /// Next value in [0, 1) (24 bits of resolution).
    [[nodiscard]] static float nextFloat();
    /// Next value in [0, 1], both ends included: the whole 32 bits over
    /// 2^32 - 1, rounded once to float. Not nextFloat(): about one draw in
    /// three lands on a neighbouring float, so timings drawn this way keep it.
    [[nodiscard]] static float nextUnit();
    /// Next value in [-1, 1], both ends included.
    [[nodiscard]] static float nextSigned();
};

}  // namespace engine
