#include "engine/MessageBox.h"

#include <utility>

#include "engine/Log.h"

namespace engine {

namespace {
MessageBoxHandler& handler() {
    static MessageBoxHandler h;
    return h;
}
}  // namespace

MessageBoxHandler setMessageBoxHandler(MessageBoxHandler next) {
    std::swap(handler(), next);
    return next;
}

void showMessageBox(const std::string& text, const std::string& title) {
    // A copy: the handler may install another handler while it runs.
    const MessageBoxHandler h = handler();
    if (h) {
        h(text, title);
    } else {
        logLine(formatMessageBox(text, title));
    }
}

std::string formatMessageBox(const std::string& text, const std::string& title) {
    return "msgbox: \"" + title + "\" \"" + text + "\"";
}

}  // namespace engine
