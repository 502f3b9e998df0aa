#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/common/command_line.h"

namespace zelvan {

// Whether a copy that finds another running hands it a show request and ends: `--show` always
// does; a plain start only where there is no tray, since a second copy there would be one more
// program out of reach; with a tray it runs on beside the first with its own icon.
bool HandsOverToARunningCopy(StartAction action, bool trayAvailable);

// What `zelvan --show` says to the copy that runs: "show", then the activation token the
// desktop handed to the asking process, if any, so that the running copy may take the focus
// where the desktop gives it only to a window that shows such a token (Wayland).
struct ShowRequest {
  std::string activationToken;  // empty: none came
};

// Longest message a running copy reads; anything longer is not a show request.
constexpr std::size_t kMaxShowRequest = 4096;

// Tokens are opaque, but every desktop makes them of printable ASCII; anything else (a
// space, a control character, a line break) is dropped rather than passed on.
bool IsActivationToken(std::string_view token);

// "show\n", or "show <token>\n"; a token that is not one is left out.
std::string FormatShowRequest(std::string_view activationToken);

// The request in the bytes a client sent, up to its line break or the end; nothing when they
// are not a show request. A malformed token is dropped and the request still counts.
std::optional<ShowRequest> ParseShowRequest(std::string_view bytes);

}  // namespace zelvan
