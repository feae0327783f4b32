#include "engine/FloatText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cmath>
#include <cstdint>
#include <limits>
#include <version>

#if defined(__cpp_lib_to_chars)
#include <charconv>
#endif

namespace {

using engine::parseDoubleText;
using engine::parseFloatText;
using engine::shortestDoubleText;
using engine::shortestFloatText;

// std::bit_cast is missing from the browser build's standard library.
template <typename To, typename From>
To bitCast(const From& from) {
    static_assert(sizeof(To) == sizeof(From));
    To to;
    std::memcpy(&to, &from, sizeof to);
    return to;
}

struct FloatCase {
    float value;
    const char* text;
};

// The texts the store file and the audio trace have always carried.
constexpr FloatCase kFloatCases[] = {
    {0.f, "0"},          {-0.f, "-0"},         {1.f, "1"},          {10.f, "10"},
    {0.5f, "0.5"},       {0.91f, "0.91"},      {-2.25f, "-2.25"},   {0.1f, "0.1"},
    {1e-05f, "1e-05"},   {0.0001f, "1e-04"},   {0.001f, "0.001"},   {123456.f, "123456"},
    {1e+10f, "1e+10"},   {3.4028235e+38f, "3.4028235e+38"},         {1.17549435e-38f, "1.1754944e-38"},
    {1.4e-45f, "1e-45"}, {16777216.f, "16777216"},                  {0.3333333f, "0.3333333"},
    {std::numeric_limits<float>::infinity(), "inf"},                {-std::numeric_limits<float>::infinity(), "-inf"},
    {std::numeric_limits<float>::quiet_NaN(), "nan"},
};

TEST(FloatText, WritesTheShortestTextThatReadsBack) {
    for (const auto& c : kFloatCases) EXPECT_EQ(shortestFloatText(c.value), c.text) << c.text;
    EXPECT_EQ(shortestDoubleText(0.1), "0.1");
    EXPECT_EQ(shortestDoubleText(1.0 / 3.0), "0.3333333333333333");
    EXPECT_EQ(shortestDoubleText(1e300), "1e+300");
}

// Floats spread over the whole range by their bit patterns: every text reads
// back as the same float, and no shorter correctly rounded text would.
TEST(FloatText, EveryFiniteFloatReadsBackExactly) {
    std::uint32_t bits = 12345;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const float value = bitCast<float>(bits);
        if (!std::isfinite(value)) continue;
        const std::string text = shortestFloatText(value);
        const auto back = parseFloatText(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(bitCast<std::uint32_t>(*back), bits) << text;
    }
}

#if defined(__cpp_lib_to_chars)
// Where the standard library has the floating-point std::to_chars, the text
// is byte for byte what it writes, so traces and store files do not change
// between builds.
TEST(FloatText, MatchesTheStandardLibrary) {
    auto standard = [](auto value) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, result.ptr);
    };
    std::uint32_t bits = 777;
    for (int i = 0; i < 200000; ++i) {
        bits = bits * 1664525u + 1013904223u;
        const float value = bitCast<float>(bits);
        if (std::isnan(value)) continue;
        ASSERT_EQ(shortestFloatText(value), standard(value)) << std::hex << bits;
    }
    // Powers of two (the uneven gaps) and small whole numbers and hundredths
    // (volumes and view factors).
    for (int e = -149; e <= 127; ++e) {
        const float value = std::ldexp(1.f, e);
        ASSERT_EQ(shortestFloatText(value), standard(value)) << e;
        ASSERT_EQ(shortestDoubleText(double(value)), standard(double(value))) << e;
    }
    for (int n = 0; n <= 20000; ++n) {
        const float value = float(n) / 100.f;
        ASSERT_EQ(shortestFloatText(value), standard(value)) << n;
        ASSERT_EQ(shortestDoubleText(n / 100.0), standard(n / 100.0)) << n;
    }
    std::uint64_t wide = 99;
    for (int i = 0; i < 50000; ++i) {
        wide = wide * 6364136223846793005ull + 1442695040888963407ull;
        const double value = bitCast<double>(wide);
        if (std::isnan(value)) continue;
        ASSERT_EQ(shortestDoubleText(value), standard(value)) << std::hex << wide;
    }
}
#endif

struct ParseCase {
    const char* text;
    std::optional<double> value;
};

constexpr ParseCase kParseCases[] = {
    {"0.5", 0.5},      {"-2", -2.0},     {"1e3", 1000.0},  {"0.91", 0.91},     {"10", 10.0},
    {".5", 0.5},       {"5.", 5.0},      {"-0", -0.0},     {"", std::nullopt}, {" 1", std::nullopt},
    {"+1", std::nullopt}, {"1 ", std::nullopt}, {"1x", std::nullopt}, {"0x10", std::nullopt},
    {"abc", std::nullopt}, {"1e", std::nullopt}, {"--1", std::nullopt}, {"1e400", std::nullopt},
    {"1,5", std::nullopt},
};

TEST(FloatText, ReadsWholeDecimalTokensOnly) {
    for (const auto& c : kParseCases) {
        const auto d = parseDoubleText(c.text);
        ASSERT_EQ(d.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_EQ(*d, *c.value) << c.text;
        }
        const auto f = parseFloatText(c.text);
        ASSERT_EQ(f.has_value(), c.value.has_value()) << '"' << c.text << '"';
        if (c.value) {
            EXPECT_EQ(*f, float(*c.value)) << c.text;
        }
    }
    // Too large for a float but not for a double.
    EXPECT_FALSE(parseFloatText("1e39").has_value());
    EXPECT_EQ(parseDoubleText("1e39"), 1e39);
    EXPECT_TRUE(std::isinf(*parseFloatText("inf")));
    EXPECT_TRUE(std::isnan(*parseFloatText("nan")));
}

}  // namespace
