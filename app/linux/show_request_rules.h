#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/common/command_line.h"

namespace zelvan {

// Whether a copy that finds another running hands it a show request and ends: `--show` always
// does; a plain start only where there is no tray, since a second copy there would be one more
// program out of reach; with a tray it runs on beside the first with its own icon.
bool HandsOverToARunningCopy(StartAction action, bool trayAvailable);

// What `zelvan --show` or `zelvan --quit` says to the copy that runs. A show carries what the
// desktop handed the asking process to prove that the user asked for it: the XDG activation
// token (Wayland) and the start-up notification id (X11), so that the running copy may take the
// focus where the desktop gives it only to a window that shows one.
struct ShowRequest {
  enum class Kind { Show, Quit };
  Kind kind = Kind::Show;
  std::string activationToken{};  // $XDG_ACTIVATION_TOKEN; empty: none came
  std::string startupId{};        // $DESKTOP_STARTUP_ID; empty: none came
};

// Longest message a running copy reads; anything longer is not a show request.
constexpr std::size_t kMaxShowRequest = 4096;

// Tokens and start-up ids are opaque, but every desktop makes them of printable ASCII; anything
// else (a space, a control character, a line break) is dropped rather than passed on.
bool IsActivationToken(std::string_view token);

// "show\n", "show <token>\n" (what every copy has always sent), or, with a start-up id,
// "show <token> <id>\n" with "-" for a missing token; what is not a token is left out.
std::string FormatShowRequest(std::string_view activationToken, std::string_view startupId = {});
std::string FormatShowRequest(const ShowRequest& request);
// "quit\n": the running copy ends as its tray icon's Close ends it.
std::string FormatQuitRequest();

// The request in the bytes a client sent, up to its line break or the end; nothing when they
// are not a request. A malformed token or id is dropped and the request still counts.
std::optional<ShowRequest> ParseShowRequest(std::string_view bytes);

// The X server time of the user's action that a start-up notification id carries in its
// "_TIME<n>" part, as launchers make them ("xterm-1234-host-0_TIME5678"), digits to the end of
// the id; none without one.
std::optional<std::uint32_t> StartupIdTime(std::string_view startupId);

// What a show hands the window system as proof of the user's action. On X11 the start-up id
// and the time in it; a token from a Wayland launcher serves as the id there, as the desktops
// that run X11 programs under Wayland share one list of launches. On Wayland the token, or else
// the id, which launchers built on older GLib set to the token.
struct Activation {
  std::uint32_t time = 0;   // X server time of the user's action; 0: not known
  std::string startupId{};  // X11
  std::string token{};      // Wayland
};
Activation ActivationFor(const ShowRequest& request, bool x11);

// The start-up notification message that ends the sequence `startupId` names: the launcher
// stops its busy pointer, and the desktop its "starting" notice. `remove: ID="..."` with the
// protocol's quoting.
std::string StartupRemoveMessage(std::string_view startupId);

}  // namespace zelvan
