// How the core tells the user about a failure it must show (a message box in the
// reader, a line on stderr in the tools). The shell installs its own handler.
#pragma once

#include <functional>
#include <string_view>

namespace tenseki::platform {

using MessageHandler = std::function<void(std::string_view utf8_text)>;

// Replaces the handler; an empty handler restores the default (stderr).
void SetMessageHandler(MessageHandler handler);
// Shows a fixed user message (UTF-8) through the current handler.
void ShowMessage(std::string_view utf8_text);

}  // namespace tenseki::platform
