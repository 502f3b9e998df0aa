#pragma once

#include <string>
#include <string_view>

namespace zelvan {

// The programs whose ways to a key of one's own the failure report names.
enum class DesktopKind { Linux, Windows };

// The Linux desktops whose place for a key of one's own the report knows.
enum class DesktopFamily { Unknown, Gnome, Kde, Xfce, Cinnamon, Mate, Lxqt, SwayOrI3, Openbox };

// The desktop the program runs on, as the session names it.
struct Desktop {
  DesktopKind kind = DesktopKind::Linux;
  std::string names{};   // $XDG_CURRENT_DESKTOP: one name or several, split by colons
  bool wayland = false;  // a Wayland session, whatever the program itself talks to
};

// The first of the session's names that the report knows ("ubuntu:GNOME" is GNOME), in any
// letter case; Unknown when none is.
DesktopFamily FamilyOf(std::string_view names);

// The session's desktop names: $XDG_CURRENT_DESKTOP, or, where that is unset or empty (sway 1.7
// as Debian ships it sets none), "sway" where sway's socket is named ($SWAYSOCK) and "i3" where
// i3's is ($I3SOCK).
std::string SessionDesktopNames(std::string_view currentDesktop, bool swaySocket, bool i3Socket);

// GNOME on Wayland and sway give no program a key of its own: there the key was not taken by
// another program but never offered.
bool LetsNoProgramBindAKey(const Desktop& desktop);

// sway's bar shows the tray icon but no menu, so Hide and Close are nowhere there.
bool TrayShowsNoMenu(const Desktop& desktop);

// The text of the box that says Alt+Space could not be had: the Russian sentence the launcher
// has always said, then, in English, why, how to bring Zelvan up instead (and how to end it
// where the tray offers no Close), and this desktop's place for a key of one's own; every
// desktop's when this one is not known.
std::string HotKeyFailureText(const Desktop& desktop, bool trayIconShown);
inline std::string HotKeyFailureText(DesktopKind kind, bool trayIconShown) {
  return HotKeyFailureText(Desktop{.kind = kind}, trayIconShown);
}
// The same box while no tray shows the icon yet but one may still come: it names both ways.
std::string HotKeyFailureTextBeforeTheTray(const Desktop& desktop);

// What the Linux program says on standard error once it cannot have the key: how to bind one
// of one's own, with this desktop's place (or every one), and `zelvan --quit` where the tray
// offers no Close (`trayIconShown` false, or a tray without a menu).
std::string WayInText(const Desktop& desktop, bool trayIconShown);

}  // namespace zelvan
