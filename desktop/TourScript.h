#pragma once
// The built-in tour (desktop/tour.script), compiled into the runner.

namespace desktop {

/// The name error messages give the tour.
inline constexpr const char* kTourFileName = "tour.script";

/// The text of desktop/tour.script as it was at build time.
[[nodiscard]] const char* tourScriptText();

}  // namespace desktop
