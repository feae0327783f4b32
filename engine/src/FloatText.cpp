#include "engine/FloatText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <type_traits>

namespace engine {

// --- internal functions -----------------------------------------------------------

namespace {

/// Reads back `text` as T with the C library's correctly rounded reader.
template <typename T>
T readBack(const char* text) {
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, nullptr);
    else
        return std::strtod(text, nullptr);
}

/// Decimal digits (no leading zero) and the exponent of the first one:
/// value = 0.d1d2d3... * 10^(exponent + 1).
struct Decimal {
    std::string digits;
    int exponent = 0;
};

/// The digits of a "%.Ne" text ("d.ddde±XX").
Decimal splitScientific(const char* text) {
    Decimal d;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    d.exponent = std::atoi(p + 1);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

/// Shortest digits that read back as `value` (positive and finite): the
/// correctly rounded digits at each length, shortest first. At a power of two
/// the gap below is half the gap above, so a neighbour of the rounded
/// candidate may read back where the candidate does not; those are tried too.
template <typename T>
Decimal shortestDigits(T value) {
    constexpr int kMaxDigits = std::numeric_limits<T>::max_digits10;
    char text[64];
    for (int digits = 1; digits <= kMaxDigits; ++digits) {
        std::snprintf(text, sizeof text, "%.*e", digits - 1, double(value));
        if (readBack<T>(text) == value) return splitScientific(text);
        // Neighbours one unit in the last digit away.
        Decimal d = splitScientific(text);
        d.digits.resize(std::size_t(digits), '0');
        for (int step : {-1, 1}) {
            std::string candidate = d.digits;
            int i = int(candidate.size()) - 1;
            int carry = step;
            while (i >= 0 && carry != 0) {
                int v = candidate[std::size_t(i)] - '0' + carry;
                carry = v < 0 ? -1 : v > 9 ? 1 : 0;
                candidate[std::size_t(i)] = char('0' + (v + 10) % 10);
                --i;
            }
            if (carry != 0 || candidate[0] == '0') continue;  // changed length: not this length
            std::string sci = candidate.substr(0, 1) + "." + candidate.substr(1) + "e" + std::to_string(d.exponent);
            if (readBack<T>(sci.c_str()) == value) {
                Decimal n = splitScientific(sci.c_str());
                return n;
            }
        }
    }
    std::snprintf(text, sizeof text, "%.*e", kMaxDigits - 1, double(value));
    return splitScientific(text);
}

/// `value` is the positive value the digits stand for.
template <typename T>
std::string fixedForm(const Decimal& d, T value) {
    const int n = int(d.digits.size());
    if (d.exponent < 0) return std::string("0.").append(std::size_t(-d.exponent - 1), '0').append(d.digits);
    if (n <= d.exponent + 1) {
        // A whole number: its exact digits, not the shortest ones padded
        // with zeros (1317625266176, not 1317625300000).
        char text[400];
        std::snprintf(text, sizeof text, "%.0f", double(value));
        return text;
    }
    return d.digits.substr(0, std::size_t(d.exponent + 1)) + "." + d.digits.substr(std::size_t(d.exponent + 1));
}

std::string scientificForm(const Decimal& d) {
    std::string text = d.digits.substr(0, 1);
    // Appended, not "." + rest: GCC 12 at -O3 takes that for an overlapping copy.
    if (d.digits.size() > 1) text.append(".").append(d.digits, 1);
    const int e = d.exponent < 0 ? -d.exponent : d.exponent;
    text += d.exponent < 0 ? "e-" : "e+";
    if (e < 10) text += '0';
    text += std::to_string(e);
    return text;
}

template <typename T>
std::string shortest(T value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    const std::string sign = std::signbit(value) ? "-" : "";
    if (std::isinf(value)) return sign + "inf";
    if (value == 0) return sign + "0";
    const Decimal d = shortestDigits(std::fabs(value));
    std::string fixed = fixedForm(d, std::fabs(value));
    std::string scientific = scientificForm(d);
    return sign + (scientific.size() < fixed.size() ? scientific : fixed);
}

template <typename T>
std::optional<T> parse(std::string_view text) {
    if (text.empty() || text.size() > 256) return std::nullopt;
    // The C reader also takes blanks, a '+' and hex floats; a token here is
    // plain decimal, as the store file and the scripts write it.
    const char first = text.front();
    if (first == '+' || first == ' ' || first == '\t' || first == '\n' || first == '\r' || first == '\f' ||
        first == '\v')
        return std::nullopt;
    const std::string copy(text);
    if (copy.find_first_of("xXpP") != std::string::npos) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    T value;
    if constexpr (std::is_same_v<T, float>)
        value = std::strtof(copy.c_str(), &end);
    else
        value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    // Too large for the type; a value too small keeps its nearest (denormal or zero) value.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

}  // namespace

// --- public functions ---------------------------------------------------------------

std::string shortestFloatText(float value) { return shortest(value); }
std::string shortestDoubleText(double value) { return shortest(value); }
std::optional<float> parseFloatText(std::string_view text) { return parse<float>(text); }
std::optional<double> parseDoubleText(std::string_view text) { return parse<double>(text); }

}  // namespace engine
