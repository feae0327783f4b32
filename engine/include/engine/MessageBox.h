#pragma once
// Message boxes with a title and a text. The host installs the handler that
// shows them (the desktop draws a card, the headless runner writes a trace
// line); without one the message goes to the engine log.

#include <functional>
#include <string>

namespace engine {

/// Shows one message box; called on the engine's thread.
using MessageBoxHandler = std::function<void(const std::string& text, const std::string& title)>;

/// Installs the handler (an empty one restores the logging default). Returns
/// the previous handler, empty when it was the default.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
/// Hands the message to the installed handler. Never waits for the player.
void showMessageBox(const std::string& text, const std::string& title);
/// The trace form, title first: msgbox: "title" "text".
[[nodiscard]] std::string formatMessageBox(const std::string& text, const std::string& title);

}  // namespace engine
