#pragma once
// The runner's trace: one event a line, "T KIND: DETAILS", T the game time
// in seconds with three decimals. Lines go to a file, to standard output,
// or to a function (tests).

#include <cstdio>
#include <functional>
#include <string>

namespace desktop {

class Trace {
public:
    using Sink = std::function<void(const std::string& line)>;

    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    /// Writes to `path` ("-" for standard output). False, with `error` set,
    /// when the file cannot be created.
    [[nodiscard]] bool open(const std::string& path, std::string& error);
    /// Hands every finished line (without its newline) to `sink`.
    void setSink(Sink sink) { m_sink = std::move(sink); }
    /// Whether anything receives the lines.
    [[nodiscard]] bool enabled() const { return m_file != nullptr || static_cast<bool>(m_sink); }

    /// One event at `seconds` of game time; `event` is "kind: details".
    /// Line breaks inside an event are written as "\n" and "\r", and other
    /// control bytes but the tab as "\xNN", so that it stays one plain line.
    void write(double seconds, const std::string& event);
    /// Writes out what is buffered.
    void flush();
    /// Writes out what is buffered and closes the file. False, with `error`
    /// set, when any line could not be written (a full disk, /dev/full) or
    /// the file could not be closed; true when nothing was opened.
    [[nodiscard]] bool close(std::string& error);

    /// The line as written: "2.017 scene: HelloWorld".
    [[nodiscard]] static std::string formatLine(double seconds, const std::string& event);

private:
    std::FILE* m_file = nullptr;
    bool m_ownsFile = false;
    std::string m_path;
    int m_errno = 0;  // of the first failed write, 0 while all went well
    Sink m_sink;
};

}  // namespace desktop
