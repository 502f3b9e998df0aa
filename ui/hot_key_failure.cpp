#include "ui/hot_key_failure.h"

#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

#include "core/user_texts.h"

namespace zelvan {

namespace {

bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

DesktopFamily FamilyOfName(std::string_view name) {
  static const std::pair<std::string_view, DesktopFamily> kNames[] = {
      {"GNOME", DesktopFamily::Gnome},
      {"GNOME-Classic", DesktopFamily::Gnome},
      {"KDE", DesktopFamily::Kde},
      {"XFCE", DesktopFamily::Xfce},
      {"X-Cinnamon", DesktopFamily::Cinnamon},
      {"Cinnamon", DesktopFamily::Cinnamon},
      {"MATE", DesktopFamily::Mate},
      {"LXQt", DesktopFamily::Lxqt},
      {"sway", DesktopFamily::SwayOrI3},
      {"i3", DesktopFamily::SwayOrI3},
      {"Openbox", DesktopFamily::Openbox},
  };
  for (const auto& [known, family] : kNames) {
    if (SameLetters(name, known)) return family;
  }
  return DesktopFamily::Unknown;
}

// Each desktop's place for a key, in the order the report lists them all.
const std::pair<DesktopFamily, const char*> kKeyPlaces[] = {
    {DesktopFamily::Gnome, texts::kKeyOnGnome},   {DesktopFamily::Kde, texts::kKeyOnKde},
    {DesktopFamily::Xfce, texts::kKeyOnXfce},     {DesktopFamily::Cinnamon, texts::kKeyOnCinnamon},
    {DesktopFamily::Mate, texts::kKeyOnMate},     {DesktopFamily::Lxqt, texts::kKeyOnLxqt},
    {DesktopFamily::SwayOrI3, texts::kKeyOnSway}, {DesktopFamily::Openbox, texts::kKeyOnOpenbox},
};

std::vector<const char*> KeyPlaces(const Desktop& desktop) {
  const DesktopFamily family = FamilyOf(desktop.names);
  std::vector<const char*> places;
  for (const auto& [known, place] : kKeyPlaces) {
    if (family == DesktopFamily::Unknown || family == known) places.push_back(place);
  }
  return places;
}

}  // namespace

DesktopFamily FamilyOf(std::string_view names) {
  while (!names.empty()) {
    const std::size_t colon = names.find(':');
    if (const DesktopFamily family = FamilyOfName(names.substr(0, colon));
        family != DesktopFamily::Unknown) {
      return family;
    }
    if (colon == std::string_view::npos) break;
    names.remove_prefix(colon + 1);
  }
  return DesktopFamily::Unknown;
}

std::string SessionDesktopNames(std::string_view currentDesktop, bool swaySocket, bool i3Socket) {
  if (!currentDesktop.empty()) return std::string(currentDesktop);
  if (swaySocket) return "sway";
  if (i3Socket) return "i3";
  return {};
}

bool LetsNoProgramBindAKey(const Desktop& desktop) {
  const DesktopFamily family = FamilyOf(desktop.names);
  return desktop.kind == DesktopKind::Linux && desktop.wayland &&
         (family == DesktopFamily::Gnome || family == DesktopFamily::SwayOrI3);
}

bool TrayShowsNoMenu(const Desktop& desktop) {
  return desktop.kind == DesktopKind::Linux && desktop.wayland &&
         FamilyOf(desktop.names) == DesktopFamily::SwayOrI3;
}

namespace {

// The box's text with this way in before the places for a key of one's own.
std::string FailureTextWith(const Desktop& desktop, const char* wayIn) {
  std::string text = std::string(texts::kHotKeyFailed) + "\n\n";
  if (desktop.kind == DesktopKind::Windows) return text + texts::kHotKeyTakenWindows;
  text += LetsNoProgramBindAKey(desktop) ? texts::kNoKeyForPrograms : texts::kHotKeyTaken;
  text += wayIn;
  for (const char* place : KeyPlaces(desktop)) text += std::string("\n") + place;
  return text;
}

}  // namespace

std::string HotKeyFailureText(const Desktop& desktop, bool trayIconShown) {
  return FailureTextWith(desktop, !trayIconShown             ? texts::kWayInWithoutTray
                                  : TrayShowsNoMenu(desktop) ? texts::kWayInWithTrayWithoutMenu
                                                             : texts::kWayInWithTray);
}

std::string HotKeyFailureTextBeforeTheTray(const Desktop& desktop) {
  return FailureTextWith(desktop, texts::kWayInTrayNotYetKnown);
}

std::string WayInText(const Desktop& desktop, bool trayIconShown) {
  std::string text = texts::kWayInLinux;
  for (const char* place : KeyPlaces(desktop)) text += std::string("  ") + place + "\n";
  if (!trayIconShown || TrayShowsNoMenu(desktop)) text += texts::kQuitLinux;
  return text;
}

}  // namespace zelvan
