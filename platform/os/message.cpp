/*
 * Sends user messages to one handler held in a function-local static; with no handler installed,
 * each message goes to stderr as one line.
 */
#include "platform/os/message.h"

#include <cstdio>
#include <string>

namespace tenseki::platform {

namespace {
MessageHandler& Handler() {
  static MessageHandler handler;
  return handler;
}
}  // namespace

void SetMessageHandler(MessageHandler handler) { Handler() = std::move(handler); }

void ShowMessage(std::string_view text) {
  if (Handler()) {
    Handler()(text);
    return;
  }
  std::string line(text);
  std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace tenseki::platform
