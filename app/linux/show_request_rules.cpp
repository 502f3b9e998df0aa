/*
 * Writes and reads the one-line show request, both directions putting the token through the same
 * check, so neither relies on the other end having filtered it.
 */
#include "app/linux/show_request_rules.h"

namespace zelvan {

namespace {
constexpr std::string_view kShow = "show";
// Keeps the longest formatted message at 1030 bytes (4 + 1 + 1024 + 1), within kMaxShowRequest.
constexpr std::size_t kMaxToken = 1024;
}  // namespace

bool HandsOverToARunningCopy(StartAction action, bool trayAvailable) {
  return action == StartAction::Show || !trayAvailable;
}

bool IsActivationToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxToken) return false;
  for (const char c : token) {
    // Bytes above 127 fail either way: negative where char is signed, past '~' where it is not.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::string FormatShowRequest(std::string_view activationToken) {
  std::string message(kShow);
  if (IsActivationToken(activationToken)) {
    message += ' ';
    message += activationToken;
  }
  message += '\n';
  return message;
}

std::optional<ShowRequest> ParseShowRequest(std::string_view bytes) {
  if (bytes.size() > kMaxShowRequest) return std::nullopt;
  if (const std::size_t end = bytes.find('\n'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  if (!bytes.starts_with(kShow)) return std::nullopt;
  bytes.remove_prefix(kShow.size());
  ShowRequest message;
  if (bytes.empty()) return message;
  if (bytes.front() != ' ') return std::nullopt;  // "shower" is not "show"
  bytes.remove_prefix(1);
  // "show " and "show a b" both get here and give a request with an empty token.
  if (IsActivationToken(bytes)) message.activationToken = std::string(bytes);
  return message;
}

}  // namespace zelvan
