#pragma once
// The engine log. Every line goes to the installed sink (the runner's trace,
// a test's capture) and, when none is installed, to standard error.

#include <cstdarg>
#include <functional>
#include <string>

namespace engine {

using LogSink = std::function<void(const std::string& line)>;

/// Installs a sink; returns the previous one so callers can restore it.
LogSink setLogSink(LogSink sink);

/// printf-style log line (no trailing newline needed).
void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// The printf-style text of `format` and `args` (what log() writes); empty
/// for a null format or one that cannot be formatted. `args` is used up.
[[nodiscard]] std::string formatText(const char* format, std::va_list args);
/// Plain text line.
void logLine(const std::string& line);
/// The assertion form: the message line, then "Assert failed: ..." and the
/// source, function and line.
void logAssert(const std::string& message, const char* file, const char* function, int line);
/// Logs `key` once per process (missing files are reported only the first time).
void logOnce(const std::string& key, const std::string& line);
/// Forgets what logOnce has seen (tests).
void resetLogOnce();

}  // namespace engine
