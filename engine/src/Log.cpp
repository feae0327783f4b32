/*
 * Formats messages and hands each finished line to one replaceable sink, or to stderr when none is
 * set. The other logging functions all end in logLine. One mutex guards the sink and the set of
 * seen keys, and it is released before a sink runs, so a sink may itself log or install another
 * sink.
 */
#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

namespace engine {

namespace {
std::mutex g_mutex;  // the log may be written from an audio or host thread
LogSink g_sink;
std::set<std::string> g_seen;
}  // namespace

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(g_mutex);
    // After the swap the parameter holds the former sink, which the caller can put back later.
    std::swap(g_sink, sink);
    return sink;
}

void logLine(const std::string& line) {
    LogSink sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

std::string formatText(const char* format, std::va_list args) {
    std::string text;
    if (!format) return text;
    // Measure on a copy: the first pass consumes its argument list.
    std::va_list measure;
    va_copy(measure, args);
    const int n = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // The length excludes the terminator: "a%d" with 42 gives 3, so 4 bytes are reserved and 3 are
    // kept. Zero or a negative error result leaves the text empty.
    if (n > 0) {
        std::vector<char> buf(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, args);
        text.assign(buf.data(), static_cast<std::size_t>(n));
    }
    return text;
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formatText(format, args);
    va_end(args);
    logLine(text);
}

void logAssert(const std::string& message, const char* file, const char* function, int line) {
    logLine("Assert failed: " + message);
    logLine(std::string("Assertion at ") + (file ? file : "?") + " function:" + (function ? function : "?") +
            " line:" + std::to_string(line));
}

void logOnce(const std::string& key, const std::string& line) {
    {
        std::lock_guard lock(g_mutex);
        if (!g_seen.insert(key).second) return;
    }
    logLine(line);
}

void resetLogOnce() {
    std::lock_guard lock(g_mutex);
    g_seen.clear();
}

}  // namespace engine
