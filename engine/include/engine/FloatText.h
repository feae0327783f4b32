#pragma once
// Floats to text and back, the same on every standard library: the shortest
// text that reads back as the same value (what std::to_chars writes without
// a format: 10, 0.5, 0.91, 1e-05, never 10.000000), and a strict reader that
// takes a whole token or nothing. libc++ 14, which the browser build uses,
// has no floating-point std::to_chars or std::from_chars, so the engine and
// the runner go through these instead.

#include <optional>
#include <string>
#include <string_view>

namespace engine {

/// Shortest text that reads back as exactly `value`: fixed or scientific,
/// whichever is shorter (fixed on a tie); "inf", "-inf", "nan" for the rest.
[[nodiscard]] std::string shortestFloatText(float value);
/// The same for a double.
[[nodiscard]] std::string shortestDoubleText(double value);

/// The whole of `text` as a float in the C locale ("0.5", "-2", "1e3",
/// "inf", "nan"); nothing for an empty text, leading blanks or '+', hex,
/// trailing characters, or a value too large for a float.
[[nodiscard]] std::optional<float> parseFloatText(std::string_view text);
/// The same for a double.
[[nodiscard]] std::optional<double> parseDoubleText(std::string_view text);

}  // namespace engine
