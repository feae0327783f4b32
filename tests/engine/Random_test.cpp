#include "engine/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace {

using engine::Random;

std::vector<std::uint32_t> draw(int n) {
    std::vector<std::uint32_t> values;
    for (int i = 0; i < n; ++i) values.push_back(Random::next());
    return values;
}

class RandomTest : public ::testing::Test {
protected:
    void TearDown() override { Random::seed(Random::kDefaultSeed); }
};

// The generator is the published PCG32 (stream 54); seed 42 must give the
// reference output, so scripts recorded on one build replay on every other.
TEST_F(RandomTest, SeedFortyTwoGivesTheReferenceSequence) {
    constexpr std::array<std::uint32_t, 6> kReference = {0xa15c02b7, 0x7b47f409, 0xba1d3330,
                                                         0x83d2f293, 0xbfa4784b, 0xcbed606e};
    Random::seed(42);
    for (std::uint32_t expected : kReference) EXPECT_EQ(Random::next(), expected);
}

TEST_F(RandomTest, SameSeedRepeatsAndOtherSeedsDiffer) {
    Random::seed(1234);
    const auto first = draw(100);
    (void)draw(37);  // wherever the sequence stands, seeding restarts it
    Random::seed(1234);
    EXPECT_EQ(draw(100), first);
    // Reports the seed that was given, not the state the draws have moved on to.
    EXPECT_EQ(Random::currentSeed(), 1234u);

    Random::seed(1235);
    EXPECT_NE(draw(100), first);
}

// nextUnit() is the one draw of the whole 32 bits into [0, 1]: each value is
// the correctly rounded quotient (what the colour bottle's pulse delay was
// always drawn with), and it is not nextFloat(), whose 24 bits give another
// float for most values.
TEST_F(RandomTest, UnitDrawsAreTheRoundedQuotientOfTheWholeValue) {
    constexpr int kDraws = 1000;
    Random::seed(99);
    const auto raw = draw(kDraws);
    Random::seed(99);
    int differFromNextFloat = 0;
    for (std::uint32_t value : raw) {
        const float u = Random::nextUnit();
        EXPECT_EQ(u, static_cast<float>(static_cast<double>(value) / 4294967295.0)) << value;
        EXPECT_GE(u, 0.f);
        EXPECT_LE(u, 1.f);
        differFromNextFloat += u != static_cast<float>(value >> 8u) / 16777216.0f ? 1 : 0;
    }
    EXPECT_GT(differFromNextFloat, kDraws / 4);
}

TEST_F(RandomTest, FloatsStayInTheirRangesAndSpreadOverThem) {
    Random::seed(7);
    constexpr int kDraws = 20000;
    double sumUnit = 0, sumSigned = 0;
    float minSigned = 1, maxSigned = -1;
    std::set<int> unitBuckets;
    for (int i = 0; i < kDraws; ++i) {
        const float u = Random::nextFloat();
        ASSERT_GE(u, 0.f);
        ASSERT_LT(u, 1.f);
        // Ten equal buckets, with 0.37 landing in bucket 3; all ten must be hit.
        unitBuckets.insert(static_cast<int>(u * 10));
        sumUnit += u;
        const float s = Random::nextSigned();
        ASSERT_GE(s, -1.f);
        // The signed range includes 1, while the unit range above stops short of it.
        ASSERT_LE(s, 1.f);
        minSigned = std::min(minSigned, s);
        maxSigned = std::max(maxSigned, s);
        sumSigned += s;
    }
    EXPECT_EQ(unitBuckets.size(), 10u);
    // The mean of 20000 uniform draws has a standard error near 0.002, so 0.02 leaves wide room;
    // the fixed seed makes the result the same on every run.
    EXPECT_NEAR(sumUnit / kDraws, 0.5, 0.02);
    EXPECT_NEAR(sumSigned / kDraws, 0.0, 0.03);
    EXPECT_LT(minSigned, -0.99f);
    EXPECT_GT(maxSigned, 0.99f);
}

}  // namespace
