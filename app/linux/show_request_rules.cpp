/*
 * Builds and reads the one-line messages that carry a show or quit request, and works out what a
 * show hands the window system as proof of the user's action. The formatters and the parser share
 * the same words and the same token check, so a token or id that one side would drop is dropped by
 * the other as well. ActivationFor takes a request in its parsed form and, for X11, reads the time
 * through StartupIdTime. The functions work on their arguments alone and keep no state between
 * calls.
 */
#include "app/linux/show_request_rules.h"

#include <charconv>

namespace zelvan {

namespace {
constexpr std::string_view kShow = "show";
constexpr std::string_view kQuit = "quit";
constexpr std::string_view kNoToken = "-";
constexpr std::string_view kTimeMark = "_TIME";
// Two words of this length make a message of 5 + 1024 + 1 + 1024 + 1 = 2055 bytes, below
// kMaxShowRequest, so a formatted request is not refused for its size.
constexpr std::size_t kMaxToken = 1024;
}  // namespace

bool HandsOverToARunningCopy(StartAction action, bool trayAvailable) {
  return action == StartAction::Show || !trayAvailable;
}

bool IsActivationToken(std::string_view token) {
  if (token.empty() || token.size() > kMaxToken) return false;
  for (const char c : token) {
    // A space would split the word in two and a line break would end the message early. Bytes
    // above 0x7F fail whether char is signed (negative, so below the space) or unsigned (above
    // '~').
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::string FormatShowRequest(std::string_view activationToken, std::string_view startupId) {
  const bool hasToken = IsActivationToken(activationToken) && activationToken != kNoToken;
  const bool hasId = IsActivationToken(startupId);
  std::string message(kShow);
  if (hasToken || hasId) {
    message += ' ';
    // The dash keeps the id in second place: no token and the id "a_TIME5" give "show - a_TIME5",
    // where "show a_TIME5" would be parsed as a token.
    message += hasToken ? activationToken : kNoToken;
  }
  if (hasId) {
    message += ' ';
    message += startupId;
  }
  message += '\n';
  return message;
}

std::string FormatShowRequest(const ShowRequest& request) {
  if (request.kind == ShowRequest::Kind::Quit) return FormatQuitRequest();
  return FormatShowRequest(request.activationToken, request.startupId);
}

std::string FormatQuitRequest() { return std::string(kQuit) + '\n'; }

std::optional<ShowRequest> ParseShowRequest(std::string_view bytes) {
  if (bytes.size() > kMaxShowRequest) return std::nullopt;
  if (const std::size_t end = bytes.find('\n'); end != std::string_view::npos) {
    bytes = bytes.substr(0, end);
  }
  ShowRequest message;
  if (bytes == kQuit) {
    message.kind = ShowRequest::Kind::Quit;
    return message;
  }
  if (!bytes.starts_with(kShow)) return std::nullopt;
  bytes.remove_prefix(kShow.size());
  if (bytes.empty()) return message;
  if (bytes.front() != ' ') return std::nullopt;  // "shower" is not "show"
  bytes.remove_prefix(1);
  // One word is the token, as copies have always sent it; two are the token and the id. Any
  // other shape passes neither on.
  const std::size_t space = bytes.find(' ');
  std::string_view token = bytes.substr(0, space);
  std::string_view id;
  if (space != std::string_view::npos) {
    id = bytes.substr(space + 1);
    // Further spaces stay in `id`, so "show a b c" yields "b c", which fails here and leaves token
    // and id both empty.
    if (!IsActivationToken(id)) return message;
  }
  if (IsActivationToken(token) && token != kNoToken) message.activationToken = std::string(token);
  message.startupId = std::string(id);
  return message;
}

std::optional<std::uint32_t> StartupIdTime(std::string_view startupId) {
  const std::size_t mark = startupId.rfind(kTimeMark);
  if (mark == std::string_view::npos) return std::nullopt;
  const std::string_view digits = startupId.substr(mark + kTimeMark.size());
  std::uint32_t time = 0;
  // An unsigned from_chars accepts no sign or leading space and reports overflow:
  // "_TIME4294967295" gives a time, "_TIME4294967296" none.
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
  // No digits, anything after them, too many for a server time, or 0, which means "now" and
  // proves nothing.
  if (error != std::errc() || end == digits.data() || end != digits.data() + digits.size() ||
      time == 0) {
    return std::nullopt;
  }
  return time;
}

Activation ActivationFor(const ShowRequest& request, bool x11) {
  const std::string& first = x11 ? request.startupId : request.activationToken;
  const std::string& second = x11 ? request.activationToken : request.startupId;
  const std::string& proof = first.empty() ? second : first;
  if (!x11) return {.token = proof};
  return {.time = StartupIdTime(proof).value_or(0), .startupId = proof};
}

std::string StartupRemoveMessage(std::string_view startupId) {
  std::string message = "remove: ID=\"";
  for (const char c : startupId) {
    // The id a"b becomes remove: ID="a\"b", so a quote inside it does not end the value.
    if (c == '"' || c == '\\') message += '\\';
    message += c;
  }
  message += '"';
  return message;
}

}  // namespace zelvan
