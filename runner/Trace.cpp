#include "Trace.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

namespace desktop {

Trace::~Trace() {
    flush();
    if (m_ownsFile && m_file) std::fclose(m_file);
}

bool Trace::open(const std::string& path, std::string& error) {
    m_path = path;
    if (path == "-") {
        m_file = stdout;
        m_ownsFile = false;
        return true;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        error = "cannot write the trace to \"" + path + "\"";
        return false;
    }
    // Line by line, so that the trace of a run that dies shows how far it got.
    std::setvbuf(file, nullptr, _IOLBF, 1 << 16);
    m_file = file;
    m_ownsFile = true;
    return true;
}

std::string Trace::formatLine(double seconds, const std::string& event) {
    // Milliseconds as an integer, so that the text never depends on how a
    // platform rounds halves in printf.
    const auto millis = static_cast<std::int64_t>(seconds * 1000.0 + (seconds < 0 ? -0.5 : 0.5));
    const std::int64_t whole = millis / 1000;
    const std::int64_t part = millis % 1000;
    char prefix[48];
    std::snprintf(prefix, sizeof prefix, "%s%" PRId64 ".%03" PRId64 " ", millis < 0 ? "-" : "",
                  whole < 0 ? -whole : whole, part < 0 ? -part : part);
    std::string line = prefix;
    line.reserve(line.size() + event.size());
    for (const char c : event) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
            // Other control bytes too (an escape sequence in a host's text
            // would act on the terminal that shows the trace).
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
            line += hex;
        } else {
            line += c;
        }
    }
    return line;
}

void Trace::write(double seconds, const std::string& event) {
    if (!enabled()) return;
    const std::string line = formatLine(seconds, event);
    if (m_sink) m_sink(line);
    if (m_file) {
        errno = 0;
        const bool ok = std::fwrite(line.data(), 1, line.size(), m_file) == line.size() &&
                        std::fputc('\n', m_file) != EOF;
        if (!ok && m_errno == 0) m_errno = errno != 0 ? errno : EIO;
    }
}

void Trace::flush() {
    if (m_file && std::fflush(m_file) != 0 && m_errno == 0) m_errno = errno != 0 ? errno : EIO;
}

bool Trace::close(std::string& error) {
    if (!m_file) return m_errno == 0;
    flush();
    if (std::ferror(m_file) && m_errno == 0) m_errno = EIO;
    if (m_ownsFile && std::fclose(m_file) != 0 && m_errno == 0) m_errno = errno != 0 ? errno : EIO;
    m_file = nullptr;
    m_ownsFile = false;
    if (m_errno == 0) return true;
    error = "cannot write the trace to \"" + (m_path == "-" ? std::string("standard output") : m_path) + "\" (" +
            std::strerror(m_errno) + ")";
    return false;
}

}  // namespace desktop
